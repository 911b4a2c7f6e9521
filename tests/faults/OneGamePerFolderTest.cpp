// Two games on one data folder: the built program is started the way a player starts it. The
// second game is refused with one line naming the folder and exit status 2 before it writes
// anything, `profile show` still works while the first one runs, and once the first has ended
// the folder is free again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "data/Profile.h"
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
    std::string out, err;  // files the output goes to
};

// Starts the program with `args`, its output going to two files in `dir`.
Child Start(const std::vector<std::string>& args, const fs::path& dir, const std::string& name) {
    Child run;
    run.out = (dir / (name + ".out")).string();
    run.err = (dir / (name + ".err")).string();
    std::vector<std::string> all{Program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, run.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&files, 2, run.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    if (posix_spawn(&run.pid, Program.c_str(), &files, nullptr, argv.data(), environ) != 0)
        run.pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return run;
}

int Wait(const Child& run) {
    int status = 0;
    if (run.pid < 0 || ::waitpid(run.pid, &status, 0) != run.pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class OneGamePerFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(Program)) FAIL() << "build the program first: " << Program;
        UserData saved = UserData::NewRecord();
        saved.playCount = 40;
        saved.nCoins = 250;
        Faults::WriteSave(save, saved);
    }
    Testing::TempDataDir dir;
    Testing::TempDataDir outputs;
    std::string folder = dir.Path().string();
    std::string save = folder + "/save.dat";
};

TEST_F(OneGamePerFolder, ASecondGameIsRefusedBeforeItWritesAnything) {
    const std::string before = Faults::FileBytes(save);
    engine::DataFolderLock running(folder);  // what a running game holds
    ASSERT_EQ(running.GetStatus(), engine::DataFolderLock::Status::Held);

    const Child second =
        Start({"--headless", "--frames", "1", "--data-dir", folder}, outputs.Path(), "second");
    EXPECT_EQ(Wait(second), 2);
    const std::string err = Faults::FileBytes(second.err);
    EXPECT_EQ(Lines(err), 1) << err;
    EXPECT_NE(err.find("kelvarro: another game is running on the data folder " + folder),
              std::string::npos)
        << err;
    EXPECT_EQ(Faults::FileBytes(save), before);
    EXPECT_FALSE(fs::exists(dir.Path() / "analytics"));

    // The save can still be looked at.
    const Child show = Start({"profile", "show", "--data-dir", folder}, outputs.Path(), "show");
    EXPECT_EQ(Wait(show), 0) << Faults::FileBytes(show.err);
    EXPECT_NE(Faults::FileBytes(show.out).find("\"playCount\":40"), std::string::npos);
    const Child reset = Start({"profile", "reset", "--data-dir", folder}, outputs.Path(), "reset");
    EXPECT_EQ(Wait(reset), 1);
    EXPECT_EQ(Faults::FileBytes(save), before) << "reset took the profile from a running game";
}

// Two real games. The first one has started once its telemetry begins, which comes after it
// took the folder; it is ended by a signal, as a crash would end it, and the system lets the
// folder go with it.
TEST_F(OneGamePerFolder, TheFolderIsFreeOnceTheFirstGameEndsHoweverItEnds) {
    const Child first =
        Start({"--headless", "--frames", "5184000", "--data-dir", folder}, outputs.Path(), "first");
    ASSERT_GT(first.pid, 0);
    while (!fs::exists(dir.Path() / "analytics" / "design.jsonl")) {
        int status = 0;
        ASSERT_EQ(::waitpid(first.pid, &status, WNOHANG), 0)
            << "the first game ended early: " << Faults::FileBytes(first.err);
        ::sched_yield();
    }
    const Child second =
        Start({"--headless", "--frames", "1", "--data-dir", folder}, outputs.Path(), "second");
    EXPECT_EQ(Wait(second), 2) << Faults::FileBytes(second.err);
    const Child show = Start({"profile", "show", "--data-dir", folder}, outputs.Path(), "show");
    EXPECT_EQ(Wait(show), 0) << Faults::FileBytes(show.err);

    ::kill(first.pid, SIGKILL);
    EXPECT_EQ(Wait(first), 128 + SIGKILL);
    EXPECT_EQ(Faults::ReadSave(save)->playCount, 40);
    const Child after =
        Start({"--headless", "--frames", "1", "--data-dir", folder}, outputs.Path(), "after");
    EXPECT_EQ(Wait(after), 0) << Faults::FileBytes(after.err);
}

}  // namespace
}  // namespace Kelvarro
