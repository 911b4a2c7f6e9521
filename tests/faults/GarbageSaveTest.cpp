// The save file replaced by garbage while the game runs: the profile in memory is what the
// player has, and the next load (or the next change) writes it back over the garbage.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "data/Profile.h"
#include "engine/Log.h"
#include "tests/faults/GamePlay.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so it is flushed and closed at the end of the statement and the next
// read sees all the bytes. Empty `bytes` leave a file of length zero.
void Overwrite(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct Garbage {
    const char* what;
    std::string bytes;
};

// `goodSave` needs at least 61 characters, since the one at index 60 is swapped: an 'A' becomes
// 'B' and anything else becomes 'A', so the text always differs. The oversized kind is one byte
// above the limit that ReadSave passes on.
std::vector<Garbage> GarbageKinds(const std::string& goodSave) {
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(5);
    std::string noise(300, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    return {
        {"random bytes", noise},
        {"an empty file", ""},
        {"half of the save", goodSave.substr(0, goodSave.size() / 2)},
        {"Base64 of nothing of ours", "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9w"},
        {"the save with one letter changed",
         std::string(goodSave).replace(60, 1, goodSave[60] == 'A' ? "B" : "A")},
        {"a file larger than any save", std::string(Profile::MaxSaveFileBytes + 1, 'A')},
    };
}

TEST(GarbageSave, TheNextLoadWritesTheProfileInMemoryBack) {
    Testing::TempDataDir dir;
    engine::LogCapture log;
    Faults::PlayedGame game;
    Profile* profile = Profile::Instance();
    profile->SetCoinAmount(41);
    ASSERT_EQ(game.PlayLevels(1), 1);
    game.Frames(2);
    const auto good = Faults::ReadSave(Profile::SavePath());
    ASSERT_TRUE(good);
    const int32_t coins = profile->CoinAmount();  // 41 and what a won level paid
    ASSERT_GE(coins, 41);
    ASSERT_EQ(good->nCoins, coins);

    // The list is built once, before the first overwrite, so every kind derives from the good save
    // and not from a repaired one.
    for (const Garbage& g : GarbageKinds(Faults::FileBytes(Profile::SavePath()))) {
        SCOPED_TRACE(g.what);
        Overwrite(Profile::SavePath(), g.bytes);
        // Shows that the garbage really does not open; otherwise the repair checked below would
        // prove nothing.
        ASSERT_FALSE(Faults::ReadSave(Profile::SavePath()));
        profile->Initialize();
        EXPECT_EQ(profile->CoinAmount(), coins) << "the load threw away the profile in memory";
        game.Frames(1);
        const auto repaired = Faults::ReadSave(Profile::SavePath());
        ASSERT_TRUE(repaired) << "the garbage is still there after the next frame";
        EXPECT_EQ(*repaired, *profile->Data());
    }
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
}

TEST(GarbageSave, TheNextLevelsSaveKeepsEveryPlay) {
    Testing::TempDataDir dir;
    engine::LogCapture log;
    // Declared outside the block so that it outlives the first game, which must be gone before the
    // next one starts.
    UserData saved;
    {
        Faults::PlayedGame game;
        ASSERT_EQ(game.PlayLevels(1), 1);
        game.Frames(2);
        // Taken from memory before the file is spoiled. Nothing reloads the profile here, so the
        // next level's save has to hold exactly one play more: 1 becomes 2 in a fresh folder.
        const int plays = Profile::Instance()->PlayCount();
        Overwrite(Profile::SavePath(), "garbage, not a save");
        ASSERT_EQ(game.PlayLevels(1), 1);
        game.Frames(2);
        const auto save = Faults::ReadSave(Profile::SavePath());
        ASSERT_TRUE(save);
        EXPECT_EQ(save->playCount, plays + 1);
        saved = *save;
    }
    // The next start reads it as it was left.
    Faults::PlayedGame next;
    ASSERT_TRUE(Profile::Instance()->Data());
    EXPECT_EQ(*Profile::Instance()->Data(), saved);
}

}  // namespace
}  // namespace Kelvarro
