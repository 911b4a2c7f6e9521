// A folder, a FIFO or a link to someone else's file where the game keeps one of its files. The
// game never waits on it, never writes through the link, plays on, keeps the player's progress,
// and says what it could not use, once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "data/Profile.h"
#include "engine/Log.h"
#include "services/Ads.h"
#include "services/Config.h"
#include "tests/faults/GamePlay.h"
#include "tests/support/PlantedFiles.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro {
namespace {

namespace fs = std::filesystem;
using Testing::Planted;

struct Case {
    const char* file;  // under the data folder
    Planted kind;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.file << " as " << Testing::NameOf(c.kind);
}

class FileKinds : public ::testing::TestWithParam<Case> {};

TEST_P(FileKinds, PlaysOnWritingNothingThroughALink) {
    const Case& c = GetParam();
    Testing::TempDataDir dir;
    const fs::path victim = dir.Path() / "victim.txt";
    std::ofstream(victim) << "someone else's file\n";
    const fs::path planted = dir.Path() / c.file;
    Plant(c.kind, planted, victim);

    engine::LogCapture log;
    {
        Faults::PlayedGame game;
        ASSERT_EQ(game.PlayLevels(1), 1) << "the game stopped playing";
        game.Frames(2);
        EXPECT_EQ(Config::Instance()->GetState(), Config::State::Fetched);
        EXPECT_EQ(Ads::Instance()->GetState(), Ads::State::Initialized);
    }
    EXPECT_EQ(Faults::FileBytes(victim.string()), "someone else's file\n");
    const auto save = Faults::ReadSave(Profile::SavePath());
    ASSERT_TRUE(save) << "no readable save after the level";
    EXPECT_EQ(save->playCount, 1);
    if (std::string(c.file) == "save.dat") {
        // What was there is kept aside, as it was.
        const fs::path kept = dir.Path() / "save.dat.damaged";
        EXPECT_EQ(fs::symlink_status(kept).type(),
                  c.kind == Planted::Folder ? fs::file_type::directory
                  : c.kind == Planted::Fifo ? fs::file_type::fifo
                                            : fs::file_type::symlink);
    }
    // Every complaint names the file, and none repeats.
    std::map<std::string, int> lines;
    for (const engine::LogEntry& e : log.Entries())
        if (e.level != engine::LogLevel::Info) ++lines[e.message];
    for (const auto& [line, times] : lines) {
        EXPECT_NE(line.find(planted.filename().string()), std::string::npos) << line;
        EXPECT_EQ(times, 1) << line;
    }
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const char* file :
         {"save.dat", "options.json", "remote_config.json", "analytics/events.jsonl",
          "analytics/design.jsonl", "analytics/attribution.jsonl", "analytics/advertising_id"})
        for (Planted kind : {Planted::Folder, Planted::Fifo, Planted::LinkToVictim})
            cases.push_back({file, kind});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Faults, FileKinds, ::testing::ValuesIn(Cases()), [](const auto& info) {
    std::string name = fs::path(info.param.file).filename().string();
    for (char& ch : name)
        if (ch == '.') ch = '_';
    // Every link here is a link to someone else's file.
    const Planted kind = info.param.kind;
    return name + "_" + (kind == Planted::LinkToVictim ? "link" : Testing::NameOf(kind));
});

}  // namespace
}  // namespace Kelvarro
