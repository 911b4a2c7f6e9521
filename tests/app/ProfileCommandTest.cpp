// `kelvarro profile show|reset`: output, exit status, and that show changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/ProfileCommand.h"
#include "data/Profile.h"
#include "data/Security.h"
#include "engine/AtomicFile.h"
#include "tests/support/PlantedFiles.h"
#include "tests/support/TestWorld.h"

using namespace Kelvarro;
using Kelvarro::Testing::TempDataDir;

namespace {

namespace fs = std::filesystem;

const std::string kVectors = std::string(KELVARRO_SHARED_DIR) + "/test-vectors/";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct CommandRun {
    int status;
    std::string out, err;
};

CommandRun Command(const std::string& verb, const std::string& dir) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = App::RunProfileCommand(verb, dir);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    return {status, out, err};
}

int Lines(const std::string& s) {
    return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

class ProfileCommandTest : public ::testing::Test {
  protected:
    TempDataDir dataDir;
    std::string dir = dataDir.Path().string();
    std::string save = dir + "/save.dat";
};

// A save written with another passphrase. About one in 256 of them happens to end in a padding
// that reads right under the game's key, and then shows as damaged, not as foreign: those are
// passed over, so the case is the usual one, where the padding gives the other key away.
std::string SaveOfAnotherPassphrase() {
    for (;;) {
        std::string text = Security::Encrypt(R"({"nCoins":1})", "Other123").text;
        if (Security::Decrypt(text, Profile::Passphase()).error == SecurityError::BadPadding)
            return text;
    }
}

}  // namespace

TEST_F(ProfileCommandTest, ShowPrintsTheRecordAsCompactJson) {
    fs::copy_file(kVectors + "envelope-vrel5829.save.dat", save);
    const CommandRun r = Command("show", dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, ReadFile(kVectors + "envelope-vrel5829.json") + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFile(save), ReadFile(kVectors + "envelope-vrel5829.save.dat"));
}

TEST_F(ProfileCommandTest, ShowReportsBadFilesInOneLineAndChangesNothing) {
    const struct Case {
        const char* name;
        std::string content;  // empty name of a file: no file at all
        bool present;
        const char* says;
    } cases[] = {
        {"missing", "", false, "no save file"},
        {"garbage", "garbage!", true, "damaged"},
        {"other passphrase", SaveOfAnotherPassphrase(), true, "another passphrase"},
        {"not a record", Security::Encrypt("[1]", Profile::Passphase()).text, true, "damaged"},
        {"too large", std::string(Profile::MaxSaveFileBytes + 1, 'A'), true, "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(save);
        if (c.present) std::ofstream(save, std::ios::binary) << c.content;
        const CommandRun r = Command("show", dir);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(Lines(r.err), 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(Profile::Passphase()), std::string::npos);
        EXPECT_EQ(fs::exists(save), c.present);
        if (c.present) {
            EXPECT_EQ(ReadFile(save), c.content);
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()),
                  c.present ? 1 : 0);
    }
}

// Not a file at all: one line at once, never a wait on a FIFO.
TEST_F(ProfileCommandTest, ShowOfAFolderOrAFifoSaysItCannotRead) {
    for (Testing::Planted kind : {Testing::Planted::Folder, Testing::Planted::Fifo}) {
        SCOPED_TRACE(Testing::NameOf(kind));
        fs::remove(save);
        Testing::Plant(kind, save);
        const CommandRun r = Command("show", dir);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(Lines(r.err), 1);
        EXPECT_NE(r.err.find("cannot read save file " + save), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// A member of the wrong type: shown repaired, as the game loads it, with one line saying which.
TEST_F(ProfileCommandTest, ShowRepairsAMemberOfTheWrongTypeAsTheGameDoes) {
    const std::string file = Security::Encrypt(R"({"nCoins":"250","playCount":40,"skins":["Boy"]})",
                                               Profile::Passphase())
                                 .text;
    std::ofstream(save, std::ios::binary) << file;
    const CommandRun r = Command("show", dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(
        r.out,
        R"({"nCoins":0,"level":0,"playCount":40,"nTablets":0,"firstTime":"","skins":["Boy"],"currentSkin":0})"
        "\n");
    EXPECT_EQ(Lines(r.err), 1);
    EXPECT_NE(r.err.find("nCoins of the wrong type"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(save), file);  // shown, not changed
}

TEST_F(ProfileCommandTest, ResetSaysWhatItRemovesThenRemovesIt) {
    std::ofstream(save) << "anything";
    const std::string leftover = save + ".tmp-a1b2c3d4e5";  // a save killed mid-write
    std::ofstream(leftover) << "left by a crash";
    std::ofstream(save + ".damaged") << "kept for the player";
    const CommandRun r = Command("reset", dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "kelvarro: resetting the profile in the data folder " + dir +
                         "\nkelvarro: removing " + save + "\nkelvarro: removing " + leftover +
                         "\n");
    EXPECT_FALSE(fs::exists(save));
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::exists(save + ".damaged"));

    const CommandRun again = Command("reset", dir);
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.out.find("nothing removed"), std::string::npos);
}

TEST_F(ProfileCommandTest, UsesThePersistentDataFolderWithoutADirectory) {
    fs::copy_file(kVectors + "envelope-vrel5829.save.dat", save);
    EXPECT_EQ(Command("show", "").status, 0);
    EXPECT_EQ(Command("bogus", dir).status, 2);
}
