// The program as a launcher or a script starts it, at the edges of its surroundings: no home
// folder, a relative XDG_DATA_HOME, a data folder's path too long to use, `profile` typed
// wrong, a trace read while the game runs, two runs of one seed. Each is a real process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "data/UserData.h"
#include "engine/DataFolderLock.h"
#include "tests/faults/GamePlay.h"
#include "tests/support/TestWorld.h"

extern char** environ;

namespace Kelvarro {
namespace {

namespace fs = std::filesystem;

const std::string Program = KELVARRO_BINARY_DIR "/kelvarro";

struct Child {
    pid_t pid = -1;
    fs::path out, err;
    std::string Out() const { return Faults::FileBytes(out.string()); }
    std::string Err() const { return Faults::FileBytes(err.string()); }
};

// The environment of this test with `changes` made: a value sets a variable, nothing unsets it.
std::vector<std::string> Environment(
    const std::map<std::string, std::optional<std::string>>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!changes.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
    }
    for (const auto& [name, value] : changes)
        if (value) env.push_back(name + "=" + *value);
    env.push_back("ALSOFT_DRIVERS=null");
    return env;
}

// Starts the program in `cwd` with its output in two files there.
Child Start(const std::vector<std::string>& args, const fs::path& cwd,
            const std::map<std::string, std::optional<std::string>>& changes = {},
            const std::string& name = "run") {
    Child run;
    run.out = cwd / (name + ".out");
    run.err = cwd / (name + ".err");
    std::vector<std::string> all{Program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = Environment(changes);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addchdir_np(&files, cwd.c_str());
    posix_spawn_file_actions_addopen(&files, 1, run.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&files, 2, run.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    if (posix_spawn(&run.pid, Program.c_str(), &files, nullptr, argv.data(), envp.data()) != 0)
        run.pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return run;
}

int Wait(const Child& run) {
    int status = 0;
    if (run.pid < 0 || ::waitpid(run.pid, &status, 0) != run.pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class ProgramEdges : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(Program)) FAIL() << "build the program first: " << Program;
    }
    Testing::TempDataDir dir;
    fs::path home = dir.Path() / "home";
    fs::path Default() const { return home / ".local/share/kelvarro"; }
};

TEST_F(ProgramEdges, WithoutAHomeFolderTheGameAsksForOneAndWritesNothing) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--headless", "--frames", "2"},
          std::vector<std::string>{"profile", "show"}}) {
        const Child run = Start(args, dir.Path(), {{"HOME", ""}, {"XDG_DATA_HOME", std::nullopt}});
        EXPECT_EQ(Wait(run), 2) << args[0];
        EXPECT_NE(run.Err().find("neither HOME nor XDG_DATA_HOME"), std::string::npos) << run.Err();
        EXPECT_FALSE(fs::exists(dir.Path() / "kelvarro-data"));
    }
}

TEST_F(ProgramEdges, ARelativeXdgDataHomeIsPassedOver) {
    const Child run = Start({"--headless", "--frames", "5"}, dir.Path(),
                            {{"HOME", home.string()}, {"XDG_DATA_HOME", "relative"}});
    EXPECT_EQ(Wait(run), 0) << run.Err();
    EXPECT_FALSE(fs::exists(dir.Path() / "relative"));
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
                               {{"HOME", home.string()}, {"XDG_DATA_HOME", std::nullopt}}, "b");
    EXPECT_EQ(Wait(byHome), 1);
    EXPECT_FALSE(fs::exists(home));
}

TEST_F(ProgramEdges, ProfileResetTypedWrongRemovesNothingAndTypedRightNamesItsFolder) {
    fs::create_directories(Default());
    Faults::WriteSave((Default() / "save.dat").string(), UserData::NewRecord());
    const std::map<std::string, std::optional<std::string>> env{{"HOME", home.string()},
                                                                {"XDG_DATA_HOME", std::nullopt}};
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

// A reader of the trace (a pipe, a file watched while the game runs) sees whole lines only:
// the game is killed while it plays, and what it wrote ends with a whole line.
TEST_F(ProgramEdges, TheTraceGoesOutALineAtATime) {
    const Child run = Start({"--headless", "--autoplay", "--trace", "--seed", "3", "--data-dir",
                             (dir.Path() / "data").string()},
                            dir.Path());
    ASSERT_GT(run.pid, 0);
    std::error_code ec;
    while (fs::file_size(run.out, ec) < 3000 || ec) {
        int status = 0;
        ASSERT_EQ(::waitpid(run.pid, &status, WNOHANG), 0) << "the game ended: " << run.Err();
        sched_yield();
    }
    ::kill(run.pid, SIGKILL);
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
