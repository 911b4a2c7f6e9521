// The option switches and the option store under them: stored forms, defaults, restarts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "data/Preference.h"
#include "engine/Application.h"
#include "engine/BackgroundWriter.h"
#include "engine/OptionStore.h"
#include "tests/support/TestWorld.h"

using namespace Kelvarro;
using Kelvarro::Testing::TempDataDir;
using Kelvarro::Testing::TestWorld;

namespace {

namespace fs = std::filesystem;

// Asks for the data folder on every call, so the path stays right after a TempDataDir has changed
// it.
std::string StorePath() {
    return engine::Application::PersistentDataPath() + "/" + engine::OptionStore::FileName;
}

// What the file holds once the writer has written what it was handed.
nlohmann::json StoredFile() {
    // Writes happen in the background. Without the wait the file could be read before the last
    // change reached it.
    engine::BackgroundWriter::Shared().Wait();
    std::ifstream in(StorePath());
    // With exceptions off, a missing or broken file gives a discarded value, which fails the
    // caller's comparison instead of throwing.
    return nlohmann::json::parse(in, nullptr, false);
}

void WriteStore(const std::string& content) {
    // The temporary stream closes at the end of the statement, so the content is in the file
    // before the caller goes on.
    std::ofstream(StorePath(), std::ios::trunc) << content;
}

struct Switches {
    // The tests fill these by position: sfx, music, vibration.
    bool sfx, music, vibration;
    bool operator==(const Switches&) const = default;
};

// A fresh start of the game on the data folder: a new world, a new Preference.
Switches Restart() {
    engine::OptionStore::Shared().Reload();  // a new process reads the file afresh
    TestWorld world;
    Preference* p = Preference::Instance();
    // The values are copied out before world, and the Preference with it, is destroyed.
    return {p->SfxOn(), p->MusicOn(), p->VibrationOn()};
}

class PreferenceTest : public ::testing::Test {
  protected:
    TempDataDir dataDir;
};

// Stands in for a disk that refuses: it reports failure and writes nothing.
class Failing : public engine::FileWriter {
  public:
    Created CreateAndSync(const std::string&, std::string_view) override { return Created::Failed; }
};

}  // namespace

TEST_F(PreferenceTest, EverySwitchIsOnAtTheFirstStart) {
    EXPECT_EQ(Restart(), (Switches{true, true, true}));
    EXPECT_FALSE(fs::exists(StorePath()));  // reading writes nothing
}

TEST_F(PreferenceTest, StoredValuesReadAsOnAboveZero) {
    // A missing key reads as on. Otherwise the sign decides: 5 is on, 0 and -1 are off.
    const struct Case {
        const char* file;
        Switches expected;
    } cases[] = {
        {R"({"Sfx":0})", {false, true, true}},
        {R"({"Sfx":5,"Music":-1,"Vibration":0})", {true, false, false}},
        {R"({"Sfx":1,"Music":1,"Vibration":1})", {true, true, true}},
        {R"({"Sfx":"0","Music":0.0})", {true, true, true}},  // not integers: not ours
        {"not json at all", {true, true, true}},
    };
    for (const Case& c : cases) {
        WriteStore(c.file);
        engine::LogCapture quiet;
        EXPECT_EQ(Restart(), c.expected) << c.file;
    }
}

TEST_F(PreferenceTest, EverySetWritesOneOrZeroAndSurvivesARestart) {
    {
        TestWorld world;
        Preference* p = Preference::Instance();
        p->SetMusicOn(false);
        EXPECT_FALSE(p->MusicOn());
        // Music alone is in the file: switches nobody has set are not stored, though they read as
        // on.
        EXPECT_EQ(StoredFile(), nlohmann::json({{"Music", 0}}));  // no frame needed
        p->SetSfxOn(true);                                        // unchanged, written all the same
        EXPECT_EQ(StoredFile(), nlohmann::json({{"Music", 0}, {"Sfx", 1}}));
        p->SetVibrationOn(false);
        // Two sets in quick succession: the file must end with the later value.
        p->SetVibrationOn(true);
        EXPECT_EQ(StoredFile()["Vibration"], 1);
    }
    EXPECT_EQ(Restart(), (Switches{true, false, true}));
    EXPECT_TRUE(engine::LeftoverTemporariesOf(StorePath()).empty());
}

TEST_F(PreferenceTest, ChangesToTheStoreAfterCreationAreNotSeen) {
    TestWorld world;
    Preference* p = Preference::Instance();
    WriteStore(R"({"Sfx":0})");
    engine::OptionStore::Shared().Reload();
    // The shared store now has Sfx at 0, but the Preference read its switches when it was created
    // and keeps them.
    EXPECT_TRUE(p->SfxOn());
}

TEST_F(PreferenceTest, TheStoreKeepsValuesWhenTheDiskRefusesAWrite) {
    engine::OptionStore store(StorePath());
    ASSERT_TRUE(store.SetInt("Sfx", 0));
    // Lets the first write finish with the normal writer, so that Sfx is on disk before the
    // failing one takes over.
    engine::BackgroundWriter::Shared().Wait();
    Failing failing;
    store.SetFileWriter(&failing);
    engine::LogCapture log;
    store.SetInt("Music", 0);
    store.SetInt("Vibration", 0);
    // The failure arises during the background write, so the log is complete only after this wait.
    engine::BackgroundWriter::Shared().Wait();
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);       // one line, not one per set
    EXPECT_EQ(store.GetInt("Music", 1), 0);                 // still current in memory
    EXPECT_EQ(StoredFile(), nlohmann::json({{"Sfx", 0}}));  // the old file, whole
    // Back to the normal writer, and before failing goes out of scope: it is declared after store
    // and is destroyed first.
    store.SetFileWriter(nullptr);
    EXPECT_TRUE(store.DeleteKey("Sfx"));
    // The write caused by DeleteKey holds the store's whole content, so the two values refused
    // earlier reach the disk with it.
    EXPECT_EQ(StoredFile(), nlohmann::json({{"Music", 0}, {"Vibration", 0}}));
    EXPECT_FALSE(store.HasKey("Sfx"));
    EXPECT_EQ(store.GetInt("Sfx", 7), 7);
}

TEST_F(PreferenceTest, TheSharedStoreFollowsTheDataFolder) {
    engine::OptionStore::Shared().SetInt("Sfx", 0);
    {
        // Moves the data folder for this scope. The shared store must notice and drop the values
        // of the old one.
        TempDataDir other;
        EXPECT_FALSE(engine::OptionStore::Shared().HasKey("Sfx"));
        engine::OptionStore::Shared().SetInt("Sfx", 1);
    }
    // The 0 comes from the first folder: 1 would be the other folder's value, and 5 would mean
    // that nothing was found.
    EXPECT_EQ(engine::OptionStore::Shared().GetInt("Sfx", 5), 0);
}
