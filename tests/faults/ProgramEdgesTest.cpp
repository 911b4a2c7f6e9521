// The program as a launcher or a script starts it, at the edges of its surroundings: no home
// folder, a relative XDG_DATA_HOME, a data folder's path too long to use, `profile` typed
// wrong, a trace read while the game runs, two runs of one seed. Each is a real process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "data/UserData.h"
#include "engine/DataFolderLock.h"
#include "tests/faults/GamePlay.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro {
namespace {

namespace fs = std::filesystem;

using Env = std::vector<std::pair<std::string, std::string>>;

struct Child {
    Testing::ProgramRun run;
    std::string Out() const { return Faults::FileBytes(run.out); }
    std::string Err() const { return Faults::FileBytes(run.err); }
};

// Starts the program with its output in two files under `outputs`; an empty variable of `env`
// stands for one that is not set.
Child Start(const std::vector<std::string>& args, const fs::path& outputs, const Env& env = {},
            const std::string& name = "run") {
    Testing::ProgramOptions options;
    options.args = args;
    options.env = env;
    options.outputs = outputs;
    options.name = name;
    return {Testing::StartProgram(options)};
}

int Wait(const Child& child) {
    const Testing::ProgramEnd end = Testing::WaitProgram(child.run);
    return end.exited ? end.code : -1;
}

class ProgramEdges : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(Testing::ProgramPath()))
            FAIL() << "build the program first: " << Testing::ProgramPath();
    }
    Testing::TempDataDir dir;
    fs::path home = dir.Path() / "home";
    fs::path Default() const { return home / ".local/share/kelvarro"; }
};

TEST_F(ProgramEdges, WithoutAHomeFolderTheGameAsksForOneAndWritesNothing) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--headless", "--frames", "2"},
          std::vector<std::string>{"profile", "show"}}) {
        const Child run = Start(args, dir.Path(), {{"HOME", ""}, {"XDG_DATA_HOME", ""}});
        EXPECT_EQ(Wait(run), 2) << args[0];
        EXPECT_NE(run.Err().find("neither HOME nor XDG_DATA_HOME"), std::string::npos) << run.Err();
        EXPECT_FALSE(fs::exists("kelvarro-data"));  // in the folder the game started in
    }
}

TEST_F(ProgramEdges, ARelativeXdgDataHomeIsPassedOver) {
    const Child run = Start({"--headless", "--frames", "5"}, dir.Path(),
                            {{"HOME", home.string()}, {"XDG_DATA_HOME", "relative"}});
    EXPECT_EQ(Wait(run), 0) << run.Err();
    EXPECT_FALSE(fs::exists("relative"));  // in the folder the game started in
    EXPECT_TRUE(fs::exists(Default() / "save.dat"));
}

TEST_F(ProgramEdges, ADataFolderPathTooLongToUseIsRefusedWithATrueLine) {
    const struct Case {
        std::string folder;
        const char* says;
    } cases[] = {
        {(dir.Path() / std::string(300, 'n')).string(), "longer than 255 bytes"},
        {dir.Path().string() +
             [] {
                 std::string deep;
                 for (int i = 0; i < 40; ++i) deep += "/" + std::string(120, 'd');
                 return deep;
             }(),
         "too long to use"},
    };
    for (const Case& c : cases) {
        const Child run =
            Start({"--headless", "--frames", "2", "--data-dir", c.folder}, dir.Path());
        EXPECT_EQ(Wait(run), 2);
        EXPECT_NE(run.Err().find(c.says), std::string::npos) << run.Err();
        const std::string err = run.Err();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

TEST_F(ProgramEdges, ProfileShowCreatesNoFolder) {
    const fs::path none = dir.Path() / "none";
    const Child named =
        Start({"profile", "show", "--data-dir", none.string()}, dir.Path(), {}, "a");
    EXPECT_EQ(Wait(named), 1);
    EXPECT_NE(named.Err().find("no save file"), std::string::npos) << named.Err();
    EXPECT_FALSE(fs::exists(none));
    const Child byHome = Start({"profile", "show"}, dir.Path(),
                               {{"HOME", home.string()}, {"XDG_DATA_HOME", ""}}, "b");
    EXPECT_EQ(Wait(byHome), 1);
    EXPECT_FALSE(fs::exists(home));
}

TEST_F(ProgramEdges, ProfileResetTypedWrongRemovesNothingAndTypedRightNamesItsFolder) {
    fs::create_directories(Default());
    Faults::WriteSave((Default() / "save.dat").string(), UserData::NewRecord());
    const Env env{{"HOME", home.string()}, {"XDG_DATA_HOME", ""}};
    for (const std::vector<std::string>& typo :
         {std::vector<std::string>{"profile", "reset", "--datadir", "elsewhere"},
          std::vector<std::string>{"profile", "reset", "elsewhere"}}) {
        const Child run = Start(typo, dir.Path(), env);
        EXPECT_EQ(Wait(run), 2);
        EXPECT_NE(run.Err().find("not '" + typo[2] + "'"), std::string::npos) << run.Err();
        EXPECT_TRUE(fs::exists(Default() / "save.dat")) << typo[2];
    }
    const Child reset = Start({"profile", "reset"}, dir.Path(), env);
    EXPECT_EQ(Wait(reset), 0) << reset.Err();
    EXPECT_EQ(
        reset.Out().rfind(
            "kelvarro: resetting the profile in the data folder " + Default().string() + "\n", 0),
        0u)
        << reset.Out();
    EXPECT_FALSE(fs::exists(Default() / "save.dat"));
}

// `profile reset` holds the folder for a moment; a game starting then says so, not that another
// game runs.
TEST_F(ProgramEdges, AGameStartingWhileProfileResetRunsSaysWhatHoldsTheFolder) {
    const fs::path folder = dir.Path() / "data";
    fs::create_directories(folder);
    const std::string holds =
        "held by kelvarro profile reset, process " + std::to_string(::getpid());
    {
        const engine::DataFolderLock reset(folder.string(), "kelvarro profile reset");
        const Child run =
            Start({"--headless", "--frames", "2", "--data-dir", folder.string()}, dir.Path());
        EXPECT_EQ(Wait(run), 2);
        EXPECT_NE(run.Err().find(holds), std::string::npos) << run.Err();
    }
    EXPECT_EQ(Faults::FileBytes((folder / engine::DataFolderLock::FileName).string()), "")
        << "the lock file names no holder once the folder is free";
    const Child run =
        Start({"--headless", "--frames", "2", "--data-dir", folder.string()}, dir.Path());
    EXPECT_EQ(Wait(run), 0) << run.Err();
}

// A switch flipped on a disk that stops: the option file's flush is held, and the game plays on
// (the settings close, on frame 202) while it waits; once the disk goes on, the file has the
// switch and the game ends as usual.
TEST_F(ProgramEdges, ASwitchFlippedWhileTheDiskStopsDoesNotStopTheGame) {
    const fs::path script = dir.Path() / "switch.script";
    std::ofstream(script) << "60 click settingButton\n120 click sfxToggle\n200 click closeButton\n";
    const fs::path data = dir.Path() / "data", gate = dir.Path() / "gate";
    Testing::ProgramOptions options;
    options.args = {"--headless", "--frames",      "400",        "--trace",
                    "--script",   script.string(), "--data-dir", data.string()};
    options.faults = true;
    options.env = {{"KELVARRO_HOLD", "fsync:options.json:" + gate.string()}};
    options.outputs = dir.Path();
    const Testing::ProgramRun run = Testing::StartProgram(options);
    ASSERT_TRUE(Testing::WaitForPath(run, gate.string() + ".reached"))
        << Faults::FileBytes(run.err);
    // The settings closed after the switch, with the flush still held.
    const auto closedLater = [&] {
        std::istringstream lines(Faults::FileBytes(run.out));
        for (std::string line; std::getline(lines, line);) {
            const auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_object() && j["frame"] >= 200 && j["paused"].empty()) return true;
        }
        return false;
    };
    // It may be a few frames short of that yet; it must get there with the disk stopped.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!closedLater() && std::chrono::steady_clock::now() < deadline) sched_yield();
    EXPECT_TRUE(closedLater()) << "the game stopped with the disk";
    std::ofstream(gate) << "";
    const Testing::ProgramEnd end = Testing::WaitProgram(run);
    EXPECT_TRUE(end.exited && end.code == 0) << Testing::Describe(end);
    const auto stored =
        nlohmann::json::parse(Faults::FileBytes((data / "options.json").string()), nullptr, false);
    EXPECT_EQ(stored, nlohmann::json({{"Sfx", 0}}));
}

// A reader of the trace (a pipe, a file watched while the game runs) sees whole lines only:
// the game is killed while it plays, and what it wrote ends with a whole line.
TEST_F(ProgramEdges, TheTraceGoesOutALineAtATime) {
    const Child run = Start({"--headless", "--autoplay", "--trace", "--seed", "3", "--data-dir",
                             (dir.Path() / "data").string()},
                            dir.Path());
    ASSERT_GT(run.run.pid, 0);
    std::error_code ec;
    while (fs::file_size(run.run.out, ec) < 3000 || ec) {
        int status = 0;
        ASSERT_EQ(::waitpid(run.run.pid, &status, WNOHANG), 0) << "the game ended: " << run.Err();
        sched_yield();
    }
    ::kill(run.run.pid, SIGKILL);
    Wait(run);
    const std::string trace = run.Out();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), '\n') << "the trace ends in half a line";
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);)
        EXPECT_FALSE(nlohmann::json::parse(line, nullptr, false).is_discarded()) << line;
}

// The services answer from their own threads; a seeded headless run still traces the same
// lines every time, the frames the answers land on included.
TEST_F(ProgramEdges, SeededHeadlessRunsTraceTheSameLines) {
    std::vector<std::string> traces;
    for (int n = 0; n < 4; ++n) {
        const Child run =
            Start({"--headless", "--autoplay", "--frames", "90", "--trace", "--seed", "7",
                   "--data-dir", (dir.Path() / ("data" + std::to_string(n))).string()},
                  dir.Path(), {}, "run" + std::to_string(n));
        ASSERT_EQ(Wait(run), 0) << run.Err();
        traces.push_back(run.Out());
    }
    for (int n = 1; n < 4; ++n) EXPECT_EQ(traces[n], traces[0]) << "run " << n;
}

}  // namespace
}  // namespace Kelvarro
