// The built program under faults that only a whole process meets: standard streams closed by
// its launcher, read errors of the C library, signals, a folder that cannot be locked, no
// threads, a disk that fails every save, no memory. The faults come from the fault library
// (tests/support/preload), loaded into the program as a player starts it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/Profile.h"
#include "engine/DataFolderLock.h"
#include "tests/faults/GamePlay.h"
#include "tests/support/PlantedFiles.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro {
namespace {

namespace fs = std::filesystem;
using Testing::ProgramEnd;
using Testing::ProgramOptions;
using Testing::ProgramRun;

int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// A whole record, as a game that has been played leaves it: loading it changes nothing, so
// the game saves only once something happens in play.
UserData PlayedRecord() {
    UserData record = UserData::NewRecord();
    record.playCount = 40;
    record.nCoins = 250;
    record.level = 12;
    record.firstTime = "12/01/2026 10:00:00";
    record.skins = std::vector<std::string>{"Humanoid", "Boy", "Girl"};
    record.currentSkin = 1;
    return record;
}

class ProcessFaults : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(Testing::ProgramPath()))
            FAIL() << "build the program first: " << Testing::ProgramPath();
        Faults::WriteSave(save, PlayedRecord());
        before = Faults::FileBytes(save);
    }
    ProgramOptions Options(std::vector<std::string> args, std::string name = "run") {
        ProgramOptions options;
        args.insert(args.end(), {"--data-dir", folder});
        options.args = std::move(args);
        options.outputs = outputs.Path();
        options.name = std::move(name);
        return options;
    }
    ProgramOptions WithFaults(std::vector<std::string> args, const std::string& faults) {
        ProgramOptions options = Options(std::move(args));
        options.faults = true;
        options.env.push_back({"KELVARRO_FAULTS", faults});
        return options;
    }
    std::vector<std::string> FilesOfTheFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    bool MovedAside() const {
        const auto names = FilesOfTheFolder();
        return std::any_of(names.begin(), names.end(), [](const std::string& n) {
            return n.rfind("save.dat.damaged", 0) == 0;
        });
    }

    Testing::TempDataDir dir;
    Testing::TempDataDir outputs;
    std::string folder = dir.Path().string();
    std::string save = folder + "/save.dat";
    std::string before;
};

// A launcher that closes standard output and error: the lock file and the save's temporary
// file would take their numbers, and the trace and the log would be written into them. Both
// come out as the game wrote them.
TEST_F(ProcessFaults, ClosedStandardStreamsTakeNothingOfTheDataFolder) {
    ProgramOptions options =
        Options({"--headless", "--autoplay", "--levels", "1", "--trace", "--seed", "3"});
    options.closed = {1, 2};  // `kelvarro >&- 2>&-`
    const ProgramEnd end = Testing::WaitProgram(Testing::StartProgram(options));
    EXPECT_TRUE(end.exited && end.code == 0) << Testing::Describe(end);
    EXPECT_EQ(fs::file_size(dir.Path() / engine::DataFolderLock::FileName), 0u);
    const auto saved = Faults::ReadSave(save);
    ASSERT_TRUE(saved) << "the save does not open";
    EXPECT_EQ(saved->playCount, 41);
    EXPECT_FALSE(MovedAside());
}

struct ReadFault {
    const char* name;
    const char* rule;
};

void PrintTo(const ReadFault& f, std::ostream* out) {
    *out << f.name;
}

class PassingReadErrors : public ProcessFaults, public ::testing::WithParamInterface<ReadFault> {};

// An error that passes, on opening, reading or looking at the save: the game tries again and
// reads the save. Before, the good save was moved aside and a new profile replaced it.
TEST_P(PassingReadErrors, AreTriedAgainAndTheSaveIsRead) {
    const ProgramRun run = Testing::StartProgram(
        WithFaults({"--headless", "--autoplay", "--levels", "1"}, GetParam().rule));
    const ProgramEnd end = Testing::WaitProgram(run);
    EXPECT_TRUE(end.exited && end.code == 0) << Testing::Describe(end) << "\n"
                                             << Faults::FileBytes(run.err);
    EXPECT_FALSE(MovedAside());
    const auto saved = Faults::ReadSave(save);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->playCount, 41);
    // The level played may have paid its coins and moved on; a new profile would hold none.
    EXPECT_GE(saved->nCoins, 250);
    EXPECT_GE(saved->level, 13);
}

INSTANTIATE_TEST_SUITE_P(Faults, PassingReadErrors,
                         ::testing::Values(ReadFault{"eio_on_read", "read:/save.dat:EIO:2"},
                                           ReadFault{"emfile_on_open", "open:/save.dat:EMFILE:3"},
                                           ReadFault{"enfile_on_open", "open:/save.dat:ENFILE:1"},
                                           ReadFault{"enomem_on_fstat", "fstat:/save.dat:ENOMEM:2"},
                                           ReadFault{"eintr_on_open", "open:/save.dat:EINTR:2"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The error does not pass. The save is no damage: it stays byte for byte, nothing is moved
// aside, the session plays in memory, and at the end one line says that it was not saved and
// the program exits 1.
TEST_F(ProcessFaults, AReadErrorThatLastsKeepsTheSaveAndSaysSoAtTheEnd) {
    const ProgramRun run = Testing::StartProgram(
        WithFaults({"--headless", "--autoplay", "--levels", "1"}, "read:/save.dat:EIO"));
    const ProgramEnd end = Testing::WaitProgram(run);
    const std::string err = Faults::FileBytes(run.err);
    EXPECT_TRUE(end.exited && end.code == 1) << Testing::Describe(end) << "\n" << err;
    EXPECT_EQ(Faults::FileBytes(save), before);
    EXPECT_FALSE(MovedAside());
    EXPECT_NE(err.find("Profile: cannot read " + save + " (Input/output error)"), std::string::npos)
        << err;
    EXPECT_NE(err.find("kelvarro: " + save + " could not be read at start"), std::string::npos)
        << err;
}

class HeldSave : public ProcessFaults {
  protected:
    // A long session whose first save (after the first level) stops at its sync until the
    // file `gate` exists.
    ProgramRun StartHeldAtTheFirstSave() {
        ProgramOptions options = Options({"--headless", "--autoplay", "--levels", "1000"});
        options.faults = true;
        options.env.push_back({"KELVARRO_HOLD", "fsync:/save.dat.tmp-:" + gate.string()});
        return Testing::StartProgram(options);
    }
    fs::path gate = outputs.Path() / "gate";
};

class EndSignals : public HeldSave, public ::testing::WithParamInterface<int> {};

// The signal comes while the save of the level just won is on its way to the disk (held there
// by the fault library until the test lets it go). The frame ends, the quit path waits for the
// save, and the program exits with 128 + the signal. Before, the signal ended the program at
// once and the level was lost.
TEST_P(EndSignals, FinishTheSaveAndExitWith128PlusTheSignal) {
    const ProgramRun run = StartHeldAtTheFirstSave();
    ASSERT_TRUE(Testing::WaitForPath(run, gate.string() + ".reached"))
        << Faults::FileBytes(run.err);
    ASSERT_EQ(::kill(run.pid, GetParam()), 0);
    std::ofstream(gate) << "go on";
    const ProgramEnd end = Testing::WaitProgram(run);
    EXPECT_TRUE(end.exited) << Testing::Describe(end);
    EXPECT_EQ(end.code, 128 + GetParam());
    const auto saved = Faults::ReadSave(save);
    ASSERT_TRUE(saved);
    EXPECT_GE(saved->playCount, 41);
    EXPECT_TRUE(engine::LeftoverTemporariesOf(save).empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, EndSignals, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM  ? "SIGTERM"
                                                : info.param == SIGINT ? "SIGINT"
                                                                       : "SIGHUP");
                         });

// A second signal while the first one's shutdown waits (here on a disk that never answers)
// ends the program at once, and the save is still the last whole one.
TEST_F(HeldSave, ASecondSignalEndsTheGameAtOnce) {
    const ProgramRun run = StartHeldAtTheFirstSave();
    ASSERT_TRUE(Testing::WaitForPath(run, gate.string() + ".reached"))
        << Faults::FileBytes(run.err);
    ASSERT_EQ(::kill(run.pid, SIGTERM), 0);
    ASSERT_EQ(::kill(run.pid, SIGINT), 0);
    const ProgramEnd end = Testing::WaitProgram(run);
    // The disk never answers, so only the second signal can have ended it; pending signals
    // are delivered lowest number first, so either may be the second.
    EXPECT_TRUE(end.exited && (end.code == 128 + SIGINT || end.code == 128 + SIGTERM))
        << Testing::Describe(end);
    EXPECT_EQ(Faults::FileBytes(save), before);
}

// A folder the game can write but not lock (a file system without locks): a second game
// there would go unnoticed, so the game refuses with one line before it writes anything.
// Before, it played unlocked.
TEST_F(ProcessFaults, AWritableFolderThatCannotBeLockedIsRefused) {
    const ProgramRun run =
        Testing::StartProgram(WithFaults({"--headless", "--frames", "5"}, "flock::ENOLCK"));
    const ProgramEnd end = Testing::WaitProgram(run);
    EXPECT_TRUE(end.exited && end.code == 2) << Testing::Describe(end);
    const std::string err = Faults::FileBytes(run.err);
    EXPECT_EQ(Lines(err), 1) << err;
    EXPECT_NE(err.find("kelvarro: the data folder " + folder + " cannot be locked"),
              std::string::npos)
        << err;
    EXPECT_EQ(Faults::FileBytes(save), before);
    EXPECT_FALSE(fs::exists(dir.Path() / "analytics"));
}

// A lock file that cannot be used (a folder in its place) while a game holds the data folder:
// the second game is refused all the same. Before, it played unlocked beside the first.
TEST_F(ProcessFaults, ALockFileThatCannotBeUsedStillKeepsASecondGameOut) {
    fs::remove(dir.Path() / engine::DataFolderLock::FileName);
    Testing::Plant(Testing::Planted::Folder, dir.Path() / engine::DataFolderLock::FileName);
    engine::DataFolderLock running(folder);
    ASSERT_EQ(running.GetStatus(), engine::DataFolderLock::Status::Held);
    const ProgramRun run = Testing::StartProgram(Options({"--headless", "--frames", "1"}));
    const ProgramEnd end = Testing::WaitProgram(run);
    EXPECT_TRUE(end.exited && end.code == 2) << Testing::Describe(end);
    EXPECT_NE(Faults::FileBytes(run.err).find("another game is running"), std::string::npos);
    EXPECT_EQ(Faults::FileBytes(save), before);
}

// No thread can be made (EAGAIN, as under a low `ulimit -v` or a full process table): the
// saves are written on the game's own thread, one line says so, and the game ends. Before,
// the save waited for a thread that never came and the program hung at exit.
TEST_F(ProcessFaults, WithoutThreadsTheSavesAreWrittenAndTheGameEnds) {
    const ProgramRun run = Testing::StartProgram(
        WithFaults({"--headless", "--autoplay", "--levels", "1"}, "pthread_create::EAGAIN"));
    const ProgramEnd end = Testing::WaitProgram(run);
    const std::string err = Faults::FileBytes(run.err);
    EXPECT_TRUE(end.exited && end.code == 0) << Testing::Describe(end) << "\n" << err;
    size_t lines = 0;
    for (size_t at = err.find("no thread for writing files"); at != std::string::npos;
         at = err.find("no thread for writing files", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << err;
    const auto saved = Faults::ReadSave(save);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->playCount, 41);
}

// Every save fails (the disk is full): the game plays on, and at the end one line says that
// the latest progress was not saved, and the exit status is 1. Before, it exited 0.
TEST_F(ProcessFaults, ASessionThatCouldNotBeSavedEndsWithALineAndStatus1) {
    const ProgramRun run = Testing::StartProgram(
        WithFaults({"--headless", "--autoplay", "--levels", "1"}, "fsync:/save.dat.tmp-:ENOSPC"));
    const ProgramEnd end = Testing::WaitProgram(run);
    const std::string err = Faults::FileBytes(run.err);
    EXPECT_TRUE(end.exited && end.code == 1) << Testing::Describe(end) << "\n" << err;
    EXPECT_NE(err.find("kelvarro: the latest progress could not be saved to " + save),
              std::string::npos)
        << err;
    EXPECT_EQ(Faults::FileBytes(save), before);
    EXPECT_TRUE(engine::LeftoverTemporariesOf(save).empty());
}

// Memory runs out as the physics world is made (large blocks fail, as under a low
// `ulimit -v`): one line, exit status 1, the save untouched. Before, Bullet wrote through the
// null block it was given and the program died of SIGSEGV.
TEST_F(ProcessFaults, NoMemoryForThePhysicsWorldEndsWithOneLine) {
    const ProgramRun run = Testing::StartProgram(
        WithFaults({"--headless", "--frames", "60"}, "malloc:1048576:ENOMEM"));
    const ProgramEnd end = Testing::WaitProgram(run);
    const std::string err = Faults::FileBytes(run.err);
    EXPECT_TRUE(end.exited && end.code == 1) << Testing::Describe(end) << "\n" << err;
    EXPECT_NE(err.find("kelvarro: out of memory"), std::string::npos) << err;
    EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
    EXPECT_EQ(Faults::FileBytes(save), before);
}

}  // namespace
}  // namespace Kelvarro
