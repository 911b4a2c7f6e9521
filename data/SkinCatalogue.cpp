/*
 * Turns the JSON text of a skin list into a checked catalogue that can then be searched without
 * further tests. Shared and Check reach Read through one cache, while Parse runs it on a text held
 * in memory. Read refuses at the first fault it meets, so a catalogue it returns has unique names,
 * the starting skins and a valid default. Find and LookOf rest on those rules.
 */
#include "data/SkinCatalogue.h"

#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/Application.h"

namespace Kelvarro {

namespace {

using nlohmann::json;

// A missing colour takes the fallback, but one that is present and wrong is refused, not replaced.
// The loop stops at the first bad part: [0.2, 2, 0.9] fails at the 2.
engine::Color ReadColor(const json& look, const char* key, engine::Color fallback,
                        const engine::AssetFile& file, const std::string& where) {
    if (!look.contains(key)) return fallback;
    const json& v = look.at(key);
    bool ok = v.is_array() && v.size() == 3;
    for (size_t i = 0; ok && i < 3; ++i) {
        ok = v[i].is_number();
        if (ok) {
            const double c = v[i].get<double>();
            ok = std::isfinite(c) && c >= 0 && c <= 1;
        }
    }
    // Refuse has to throw here, because the next line reads three numbers from v without testing
    // again.
    if (!ok) file.Refuse(where, std::string("'") + key + "' must be three numbers from 0 to 1");
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), 1};
}

Hat ReadHat(const json& look, const engine::AssetFile& file, const std::string& where) {
    if (!look.contains("hat")) return Hat::None;
    const json& v = look.at("hat");
    // A value that is not a string becomes an empty name, which matches no hat and so ends in the
    // refusal.
    const std::string name = v.is_string() ? v.get<std::string>() : std::string();
    if (name == "none") return Hat::None;
    if (name == "top") return Hat::Top;
    if (name == "helmet") return Hat::Helmet;
    if (name == "crown") return Hat::Crown;
    file.Refuse(where, "unknown hat " + v.dump() + " (none, top, helmet or crown)");
}

// Built on the first call and shared from then on by Check and Shared.
engine::AssetCache<SkinCatalogue>& Catalogues() {
    static engine::AssetCache<SkinCatalogue> catalogues("skins", SkinCatalogue::MaxFileBytes,
                                                        SkinCatalogue::Read);
    return catalogues;
}

}  // namespace

std::string SkinCatalogue::Path() {
    return engine::Application::AssetsPath() + "/skins.json";
}

SkinCatalogue SkinCatalogue::Read(const engine::AssetFile& file) {
    const json doc = file.Json();
    // contains comes before [], since looking up a missing key that way in a const json is
    // undefined.
    if (!doc.is_object() || !doc.contains("skins") || !doc["skins"].is_array())
        file.Refuse("must be an object with a list 'skins'");
    SkinCatalogue catalogue;
    const json& skins = doc["skins"];
    for (size_t i = 0; i < skins.size(); ++i) {
        const json& entry = skins[i];
        // Counted from 1 for the reader; with the name added below it reads, say, "skin 2 (Boy)".
        std::string where = "skin " + std::to_string(i + 1);
        if (!entry.is_object()) file.Refuse(where, "must be an object");
        if (!entry.contains("name") || !entry["name"].is_string() ||
            entry["name"].get<std::string>().empty())
            file.Refuse(where, "needs a 'name'");
        SkinRecord record;
        record.name = entry["name"].get<std::string>();
        where += " (" + record.name + ")";
        // The record joins the list at the end of the loop, so Find compares it with the earlier
        // entries and not with itself.
        if (catalogue.Find(record.name)) file.Refuse(where, "is named twice");
        // A name the shop's buttons carry after "buy:" and "select:".
        for (char c : record.name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                file.Refuse(where, "a name takes letters and digits only");
        // 2.5 and "5" are not JSON integers and are refused. The upper limit lies below
        // 2147483647, so the cast to 32 bits loses nothing.
        if (!entry.contains("price") || !entry["price"].is_number_integer() ||
            entry["price"].get<int64_t>() < 0 || entry["price"].get<int64_t>() > 1000000000)
            file.Refuse(where, "'price' must be a whole number of coins from 0 to 1000000000");
        record.price = static_cast<int32_t>(entry["price"].get<int64_t>());
        // Without a 'look' this is an empty object, and the readers below fall back to the plain
        // look part by part.
        const json look = entry.value("look", json::object());
        if (!look.is_object()) file.Refuse(where, "'look' must be an object");
        const SkinLook plain;
        record.look.body = ReadColor(look, "body", plain.body, file, where);
        record.look.cap = ReadColor(look, "cap", plain.cap, file, where);
        record.look.trousers = ReadColor(look, "trousers", plain.trousers, file, where);
        record.look.hat = ReadHat(look, file, where);
        record.look.hatColor = ReadColor(look, "hatColor", plain.hatColor, file, where);
        catalogue._skins.push_back(std::move(record));
    }
    if (catalogue._skins.empty()) file.Refuse("holds no skin");
    // The three skins every profile starts with must be there, free.
    for (const char* starter : {"Humanoid", "Boy", "Girl"}) {
        const SkinRecord* found = catalogue.Find(starter);
        if (!found) file.Refuse(std::string("needs the starting skin '") + starter + "'");
        if (found->price != 0)
            file.Refuse(std::string("skin ") + starter, "a starting skin costs nothing");
    }
    // With no 'default' the choice is Boy, which the loop above has just proved to be in the list.
    const std::string fallback = doc.value("default", std::string("Boy"));
    const SkinRecord* byDefault = catalogue.Find(fallback);
    if (!byDefault) file.Refuse("'default' names no skin of the list");
    // Kept as an index, 1 for the second skin, because a pointer would still point into the old
    // list after the catalogue is copied.
    catalogue._default = static_cast<size_t>(byDefault - catalogue._skins.data());
    return catalogue;
}

// The lambda fills the catalogue if Read comes back without refusing. On success `error` is left
// untouched.
std::optional<SkinCatalogue> SkinCatalogue::Parse(std::string_view text, const std::string& path,
                                                  std::string* error) {
    std::optional<SkinCatalogue> catalogue;
    const auto refused =
        engine::CheckAsset(engine::AssetFile("skins", path, std::string(text)),
                           [&](const engine::AssetFile& f) { catalogue = Read(f); });
    if (refused && error) *error = *refused;
    return refused ? std::nullopt : std::move(catalogue);
}

std::optional<std::string> SkinCatalogue::Check(const std::string& path) {
    return Catalogues().Refusal(path);
}

const SkinCatalogue& SkinCatalogue::Shared() {
    return Catalogues().Get(Path());
}

// Compares exactly, capitals included. The pointer leads into the catalogue's own list, so it must
// not outlive the catalogue.
const SkinRecord* SkinCatalogue::Find(std::string_view name) const {
    for (const SkinRecord& skin : _skins)
        if (skin.name == name) return &skin;
    return nullptr;
}

// The fallback needs a list that is not empty, which Read ensures; a SkinCatalogue built by hand
// has no default to give.
const SkinLook& SkinCatalogue::LookOf(std::string_view name) const {
    const SkinRecord* skin = Find(name);
    return skin ? skin->look : Default().look;
}

}  // namespace Kelvarro
