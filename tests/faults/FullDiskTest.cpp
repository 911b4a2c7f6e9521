// The disk fills up in the middle of a session, then has room again. The game plays on; the
// save on disk stays the last whole one; the telemetry files keep whole lines only, each
// failing file says so once; and once there is room, saving and recording go on.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "data/Profile.h"
#include "engine/Application.h"
#include "engine/AtomicFile.h"
#include "engine/Log.h"
#include "tests/faults/GamePlay.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro {
namespace {

namespace fs = std::filesystem;

// The number of lines of a telemetry file, after checking that every one is a whole JSON
// object and the file ends with a newline.
int WholeLines(const fs::path& path) {
    const std::string bytes = Faults::FileBytes(path.string());
    if (bytes.empty()) return 0;
    EXPECT_EQ(bytes.back(), '\n') << path;
    std::istringstream in(bytes);
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines)
        EXPECT_TRUE(nlohmann::json::parse(line, nullptr, false).is_object())
            << path << ": " << line;
    return lines;
}

const char* const Telemetry[] = {"events.jsonl", "design.jsonl", "attribution.jsonl"};

TEST(FullDisk, TheGamePlaysOnAndWhatIsOnDiskStaysWhole) {
    Testing::TempDataDir base;
    Testing::SmallDisk disk(base.Path() / "disk", 512 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
    const fs::path data = disk.Path() / "kelvarro";
    engine::Application::SetPersistentDataPath(data.string());
    engine::LogCapture log;
    Faults::PlayedGame game;
    ASSERT_EQ(game.PlayLevels(1), 1);
    game.Frames(2);
    ASSERT_EQ(Faults::ReadSave(Profile::SavePath())->playCount, 1);
    std::map<std::string, int> before;
    for (const char* file : Telemetry) before[file] = WholeLines(data / "analytics" / file);
    EXPECT_GT(before["events.jsonl"], 0);

    disk.Fill();
    ASSERT_EQ(game.PlayLevels(2), 2) << "the game stopped playing on a full disk";
    game.Frames(2);
    EXPECT_EQ(Faults::ReadSave(Profile::SavePath())->playCount, 1) << "the last whole save";
    EXPECT_EQ(Profile::Instance()->PlayCount(), 3);
    for (const char* file : Telemetry) {
        SCOPED_TRACE(file);
        WholeLines(data / "analytics" / file);
        EXPECT_LE(log.Count(engine::LogLevel::Error,
                            std::string("cannot write ") + (data / "analytics" / file).string()),
                  1);
    }
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "Profile: cannot write"), 1);

    disk.Free();
    // An advertisement, whose events are what is written here, waits 45 s after the last one:
    // the game plays on (a level at least) until one has come, a few short levels at the most.
    const fs::path events = data / "analytics" / "events.jsonl";
    int played = 0;
    do {
        ASSERT_EQ(game.PlayLevels(1), 1);
        game.Frames(2);
        ++played;
    } while (played < 8 && WholeLines(events) <= before["events.jsonl"]);
    EXPECT_EQ(Faults::ReadSave(Profile::SavePath())->playCount, 3 + played);
    for (const char* file : Telemetry) {
        SCOPED_TRACE(file);
        WholeLines(data / "analytics" / file);
    }
    EXPECT_GT(WholeLines(data / "analytics" / "events.jsonl"), before["events.jsonl"]);
    EXPECT_TRUE(engine::LeftoverTemporariesOf(Profile::SavePath()).empty());
}

}  // namespace
}  // namespace Kelvarro
