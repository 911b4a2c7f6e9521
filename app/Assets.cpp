/*
 * Finds the folder that holds the game's files and vets what is in it before play. Find settles on
 * a folder by the presence of weapons.json alone; Check then goes through the data files and
 * sounds in that folder and stops at the first refusal. Failure comes back as a line of text,
 * which ends in advice that depends on whether the environment chose the folder.
 */
#include "app/Assets.h"

#include <unistd.h>

#include <exception>
#include <filesystem>
#include <system_error>

#include "BuildSettings.h"
#include "content/Content.h"
#include "content/Levels.h"
#include "content/Weapons.h"
#include "data/SkinCatalogue.h"
#include "engine/AssetCache.h"
#include "engine/audio/AudioClip.h"
#include "services/StorePrices.h"

namespace Kelvarro::Assets {

namespace {

namespace fs = std::filesystem;

// The error_code form makes a missing or unreadable folder count as false instead of throwing, so
// a search can go on to its next place.
bool HoldsWeapons(const fs::path& folder) {
    std::error_code ec;
    return fs::is_regular_file(folder / "weapons.json", ec);
}

std::string WhatToDo(bool fromEnvironment) {
    return fromEnvironment ? "point KELVARRO_ASSETS at the folder that holds weapons.json and "
                             "Sounds/, or unset it"
                           : "rebuild the game (make release) or install it again (make install), "
                             "or point KELVARRO_ASSETS at the folder that holds weapons.json and "
                             "Sounds/";
}

}  // namespace

std::string ProgramPath() {
#ifdef __EMSCRIPTEN__
    // The browser build packs its assets at /assets of its own file system (cmake/Web.cmake),
    // as beside a program at the root.
    return "/kelvarro";
#else
    // A failed read gives an empty string, on which Find skips the places beside the program.
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.string();
#endif
}

Location Find(const char* environment, const std::string& program) {
    Location where;
    // A set variable decides alone: if its folder has no weapons.json the search still ends here,
    // with `folder` empty, rather than falling back to other assets unnoticed.
    if (environment && *environment) {
        where.fromEnvironment = true;
        where.tried.push_back(environment);
        if (HoldsWeapons(environment)) where.folder = environment;
        return where;
    }
    if (program.empty()) return where;
    // The normal form is worked out on the text, without touching the disk: from /usr/bin, a
    // setting of ../share/kelvarro is tried and reported as /usr/share/kelvarro. The first folder
    // that fits wins.
    const fs::path bin = fs::path(program).parent_path();
    for (const fs::path& candidate :
         {bin / "assets", (bin / BuildSettings::InstalledAssetsFromProgram).lexically_normal()}) {
        where.tried.push_back(candidate.string());
        if (HoldsWeapons(candidate)) {
            where.folder = candidate.string();
            break;
        }
    }
    return where;
}

std::string NotFound(const Location& location) {
    std::string places;
    // The last place is joined with "or", the earlier ones with commas: "a or b", or "a, b or c".
    for (size_t i = 0; i < location.tried.size(); ++i)
        places += (i ? i + 1 == location.tried.size() ? " or " : ", " : "") + location.tried[i];
    if (places.empty()) places = "beside the program (its own path is unknown here)";
    return "cannot find the game's assets: no weapons.json in " + places + "; " +
           WhatToDo(location.fromEnvironment);
}

std::optional<std::string> Check(const std::string& folder, bool fromEnvironment) {
    if (auto refused = Content::CheckWeapons(folder + "/weapons.json"))
        return *refused + "; " + WhatToDo(fromEnvironment);
    // The levels are checked against the weapon names, so weapons.json has to pass its own check
    // first.
    if (auto refused = Content::CheckLevels(folder + "/levels.json",
                                            Content::WeaponNames(folder + "/weapons.json")))
        return *refused + "; " + WhatToDo(fromEnvironment);
    if (auto refused = SkinCatalogue::Check(folder + "/skins.json"))
        return *refused + "; " + WhatToDo(fromEnvironment);
    if (auto refused = StorePrices::Check(folder + "/store.json"))
        return *refused + "; " + WhatToDo(fromEnvironment);
    // Each clip is decoded here just to learn whether it can be, and the result is dropped. A
    // decoder's exception becomes a refusal that carries its reason.
    for (const std::string& key : Content::SoundKeys()) {
        const auto refused = engine::LoadAsset(
            "sound", folder + "/Sounds/" + key + ".wav", engine::MaxWavBytes,
            [&key](const engine::AssetFile& file) {
                try {
                    engine::DecodeWav(key, {reinterpret_cast<const uint8_t*>(file.Text().data()),
                                            file.Text().size()});
                } catch (const std::exception& e) {
                    file.Refuse(std::string("is not a sound the game can play (") + e.what() + ")");
                }
            });
        if (refused) return *refused + "; " + WhatToDo(fromEnvironment);
    }
    return std::nullopt;
}

}  // namespace Kelvarro::Assets
