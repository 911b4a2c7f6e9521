// Where the program finds its assets, and the one line it gives when one of them is wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "app/Assets.h"
#include "app/Game.h"
#include "battle/Gameplay.h"
#include "content/Content.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "scenes/SceneID.h"
#include "scenes/SceneManager.h"
#include "scenes/ShopPopup.h"
#include "tests/support/GameInput.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro {
namespace {

namespace fs = std::filesystem;

// The complete set that the tests start from. Cases that need a damaged file work on a copy of it.
const fs::path BuiltAssets = KELVARRO_BINARY_DIR "/assets";

// Makes the parent folders, so callers can name a deep path in an empty tree, and replaces a file
// that is already there. The stream is a temporary that closes at the end of its statement, so the
// text is on disk when this returns.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Adds places from the weakest to the strongest and leaves the earlier ones standing, so each step
// proves precedence and not mere presence. The program file itself is never created; only its path
// matters to the search.
TEST(AssetsSearch, BesideTheProgramThenTheInstallsDataFolderAndTheEnvironmentFirst) {
    Testing::TempDataDir tree;
    const fs::path root = tree.Path();
    const std::string program = (root / "bin" / "kelvarro").string();
    Write(root / "share" / "kelvarro" / "weapons.json", "{}");

    Assets::Location found = Assets::Find(nullptr, program);
    EXPECT_EQ(found.folder, (root / "share" / "kelvarro").string());
    // Both places were looked at, first the assets folder beside the program and then
    // share/kelvarro, before the second one matched.
    EXPECT_EQ(found.tried.size(), 2u);

    Write(root / "bin" / "assets" / "weapons.json", "{}");
    EXPECT_EQ(Assets::Find("", program).folder, (root / "bin" / "assets").string());
    EXPECT_EQ(Assets::Find(BuiltAssets.c_str(), program).folder, BuiltAssets.string());

    // Both folders found above still exist here, so an empty result shows that a named folder has
    // no fallback.
    found = Assets::Find((root / "nothing").c_str(), program);
    EXPECT_TRUE(found.folder.empty()) << "a folder named by KELVARRO_ASSETS is the only place";
    EXPECT_NE(Assets::NotFound(found).find("KELVARRO_ASSETS"), std::string::npos);
    found = Assets::Find(nullptr, (root / "elsewhere" / "kelvarro").string());
    // The " or " right after the first place shows that the message lists the places tried, in
    // order, and not just one of them.
    EXPECT_NE(Assets::NotFound(found).find((root / "elsewhere" / "assets").string() + " or "),
              std::string::npos)
        << Assets::NotFound(found);
}

// The baseline for the broken cases below: they start from these same assets, so their failures
// can come only from the one file each of them changes.
TEST(AssetsCheck, TheBuiltAssetsPass) {
    EXPECT_EQ(Assets::Check(BuiltAssets.string()), std::nullopt);
}

// One way to spoil a single asset. The name becomes part of the test's name, so it must be unique
// and made of characters GoogleTest accepts there; `says` is a piece of the expected line, not all
// of it.
struct Broken {
    const char* name;
    const char* file;  // written into a copy of the built assets; a folder when it ends in '/'
    const char* text;  // null: the file is removed
    const char* says;
};

// Test lists and failures show the case's name, not its bytes.
void PrintTo(const Broken& c, std::ostream* out) {
    *out << c.name;
}

// Sounds fail by being missing, unreadable as audio or a folder; the JSON files by being missing
// or by their content. The Club case is valid JSON without an animationSets key: it is reported as
// empty, and the weapon is counted from 1.
const Broken BrokenAssets[] = {
    {"MissingSound", "Sounds/melee_hit3.wav", nullptr, "Sounds/melee_hit3.wav (no such file)"},
    {"GarbageSound", "Sounds/dead02.wav", "not a wave", "dead02.wav: is not a sound"},
    {"FolderForASound", "Sounds/slash01.wav/", "", "slash01.wav (not a readable file)"},
    {"MissingWeapons", "weapons.json", nullptr, "weapons.json (no such file)"},
    {"WeaponWithoutAttacks", "weapons.json", R"({"weapons":[{"name":"Club"}]})",
     "weapon 1 'Club': 'animationSets' is empty"},
    {"MissingLevels", "levels.json", nullptr, "levels.json (no such file)"},
};

class BrokenAsset : public ::testing::TestWithParam<Broken> {};

TEST_P(BrokenAsset, IsOneLineNamingTheFileAndWhatToDo) {
    Testing::TempDataDir dir;
    const fs::path copy = dir.Path() / "assets";
    // A fresh copy for every case, so that damage reaches neither the built assets nor the next
    // case.
    fs::copy(BuiltAssets, copy, fs::copy_options::recursive);
    const bool folder = std::string(GetParam().file).back() == '/';
    const fs::path target = (copy / GetParam().file).lexically_normal();
    // A path ending in '/' has an empty last part, so its parent is the path without the slash:
    // for "Sounds/slash01.wav/" that is the sound file itself, which has to go before a folder can
    // take its name.
    fs::remove_all(folder ? target.parent_path() : target);
    // With null text and no trailing slash neither branch runs, and the file simply stays removed.
    if (folder)
        fs::create_directories(target);
    else if (GetParam().text)
        Write(target, GetParam().text);
    const auto line = Assets::Check(copy.string());
    // Stops the test here when Check finds nothing wrong, since the lines below dereference the
    // result.
    ASSERT_TRUE(line);
    EXPECT_NE(line->find(GetParam().says), std::string::npos) << *line;
    EXPECT_NE(line->find("make release"), std::string::npos) << *line;
    EXPECT_EQ(line->find('\n'), std::string::npos) << *line;
    // With true as the second argument the line must also name the variable.
    EXPECT_NE(Assets::Check(copy.string(), true)->find("KELVARRO_ASSETS"), std::string::npos);
}

// Names each case by its `name` field instead of its index, as in Program/BrokenAsset, with
// MissingSound at the end.
INSTANTIATE_TEST_SUITE_P(Program, BrokenAsset, ::testing::ValuesIn(BrokenAssets),
                         [](const auto& info) { return std::string(info.param.name); });

// Scripts may click exactly the game's buttons.
TEST(Manifest, NamesEveryButtonOfTheGame) {
    // Declared before the game, so the folder outlives it.
    Testing::TempDataDir dir;
    Game game;
    // The limit makes a game that never reaches the battle fail at the check below instead of
    // looping forever.
    for (int i = 0; i < 10 && !Gameplay::Instance(); ++i) game.Step();
    ASSERT_TRUE(Gameplay::Instance());
    // The settings popup's buttons count too: open it.
    game.StepFrames(20);
    Testing::Tap(game, *Gameplay::Instance()->settingButton);
    // The popup does not have to be there in the frame of the tap, so this steps until one is
    // visible, for 120 frames at most.
    for (int i = 0; i < 120 && SceneManager::Instance()->VisiblePopupNames().empty(); ++i)
        game.Step();
    ASSERT_FALSE(SceneManager::Instance()->VisiblePopupNames().empty());
    // And the shop's: closed, the settings stay loaded; then the shop opens.
    SceneManager::Instance()->ClosePopup();
    game.StepFrames(60);
    SceneManager::Instance()->OpenPopup(SceneID::Shop);
    game.StepFrames(60);
    // Only the shop is visible now. The walk below still has to count the settings' buttons, which
    // is why it goes by loaded scenes and not by visible popups.
    ASSERT_EQ(SceneManager::Instance()->VisiblePopupNames(), std::vector<std::string>{"Shop"});
    // And the store's sheet over it.
    auto* shop = dynamic_cast<ShopPopup*>(SceneManager::Instance()->VisiblePopups().back().Get());
    ASSERT_TRUE(shop);
    Testing::Tap(game, *shop->Find(ShopPopup::NoAdsName)->buyButton);
    game.StepFrames(2);
    std::vector<std::string> found;
    // Takes itself as `self` because a lambda cannot call itself by name. It does not ask whether
    // an object is active, so hidden buttons count as well.
    auto collect = [&](auto& self, engine::GameObject& object) -> void {
        if (object.GetComponent<engine::Button>()) found.push_back(object.Name());
        for (auto& child : object.GetTransform().Children()) self(self, *child);
    };
    engine::World& world = game.World();
    for (int i = 0; i < world.SceneCount(); ++i)
        for (engine::GameObject* root : world.GetSceneAt(i)->GetRootGameObjects())
            collect(collect, *root);
    // Objects that outlast scene changes are in a scene of their own, fetched by its own call.
    for (engine::GameObject* root : world.DontDestroyOnLoadScene().GetRootGameObjects())
        collect(collect, *root);
    std::vector<std::string> named = Content::ButtonNames();
    // Order does not matter, but number does: sorting keeps duplicates, so a name that two buttons
    // share must also be listed twice. A missing name and a surplus one both fail.
    std::sort(found.begin(), found.end());
    std::sort(named.begin(), named.end());
    EXPECT_EQ(found, named);
}

}  // namespace
}  // namespace Kelvarro
