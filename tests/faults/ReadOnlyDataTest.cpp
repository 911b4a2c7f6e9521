// A data folder the game cannot write. The game plays on with the profile in memory: one log
// line when saving stops working, one write attempt per change and no retries in between, and
// the save that was there before is left as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "data/Profile.h"
#include "engine/Application.h"
#include "engine/AtomicFile.h"
#include "engine/BackgroundWriter.h"
#include "engine/Log.h"
#include "sdk/common/JsonLines.h"
#include "tests/faults/GamePlay.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro {
namespace {

namespace fs = std::filesystem;
using engine::LogLevel;

constexpr const char* ProfileLine = "Profile: cannot write";

// Counts the profile's write attempts and lets them through to the real file system.
class CountingWriter : public engine::FileWriter {
  public:
    Created CreateAndSync(const std::string& path, std::string_view content) override {
        ++attempts;
        return engine::FileWriter::CreateAndSync(path, content);
    }
    int attempts = 0;
};

struct WriterGuard {
    explicit WriterGuard(engine::FileWriter* writer) { Profile::SetFileWriter(writer); }
    ~WriterGuard() { Profile::SetFileWriter(nullptr); }
};

int Complaints(const engine::LogCapture& log) {
    return log.Count(LogLevel::Error) + log.Count(LogLevel::Warning);
}

std::string Lines(const engine::LogCapture& log) {
    std::string text;
    for (const auto& e : log.Entries())
        if (e.level != LogLevel::Info) text += e.message + "\n";
    return text;
}

// Permission bits do not stop root, and these tests run as root on the build machines. The
// immutable attribute does: nothing can be created in, removed from or renamed within such a
// folder, whoever asks. Without root the permission bits do the same.
class UnwritableFolder {
  public:
    explicit UnwritableFolder(fs::path folder) : _folder(std::move(folder)) {
        if (::geteuid() != 0) {
            fs::permissions(_folder, fs::perms::owner_read | fs::perms::owner_exec);
            _locked = _byPermissions = true;
            return;
        }
        _locked = SetImmutable(true);
    }
    ~UnwritableFolder() {
        if (!_locked) return;
        if (_byPermissions)
            fs::permissions(_folder, fs::perms::owner_all);
        else
            SetImmutable(false);
    }
    bool Locked() const { return _locked; }

  private:
    bool SetImmutable(bool on) {
        const int fd = ::open(_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    fs::path _folder;
    bool _locked = false, _byPermissions = false;
};

TEST(ReadOnlyDataFolder, APathUnderAFilePlaysOnWithTheProfileInMemory) {
    Testing::TempDataDir base;
    // A folder below a regular file can be neither created nor written, by root either.
    const fs::path blocker = base.Path() / "blocker";
    std::ofstream(blocker) << "a file, not a folder";
    engine::Application::SetPersistentDataPath((blocker / "kelvarro").string());

    CountingWriter writer;
    WriterGuard guard(&writer);
    engine::LogCapture log;
    Faults::PlayedGame game;
    ASSERT_EQ(game.PlayLevels(2), 2) << "the game stopped playing";
    Profile* profile = Profile::Instance();
    ASSERT_NE(profile, nullptr);
    const int playsAfterTwo = profile->PlayCount();
    EXPECT_GE(playsAfterTwo, 1) << "the played games were not counted in memory";
    const int complaintsAfterTwo = Complaints(log);
    const int attemptsAfterTwo = writer.attempts;

    ASSERT_EQ(game.PlayLevels(3), 3);
    EXPECT_EQ(profile->PlayCount(), playsAfterTwo + 3) << "the profile in memory lost plays";
    EXPECT_EQ(log.Count(ProfileLine), 1) << "one line when saving stops working, not one per save";
    EXPECT_EQ(Complaints(log), complaintsAfterTwo) << "later levels added log lines:\n"
                                                   << Lines(log);
    // One attempt per change (a played game, and a won game's level), none in the frames
    // between.
    EXPECT_LE(writer.attempts - attemptsAfterTwo, 2 * 3);
    EXPECT_GE(writer.attempts - attemptsAfterTwo, 1);
    EXPECT_FALSE(fs::exists(blocker / "kelvarro"));
}

TEST(ReadOnlyDataFolder, AnUnwritableFolderKeepsTheSaveThatWasThere) {
    Testing::TempDataDir dir;
    UserData saved = UserData::NewRecord();
    saved.nCoins = 77;
    saved.level = 5;
    saved.playCount = 12;
    saved.firstTime = "12/01/2026 08:00:00";
    saved.skins = std::vector<std::string>{"Humanoid", "Boy", "Girl", "Knight"};
    saved.currentSkin = 3;
    Faults::WriteSave(Profile::SavePath(), saved);
    const std::string before = Faults::FileBytes(Profile::SavePath());
    {
        UnwritableFolder locked(dir.Path());
        if (!locked.Locked())
            GTEST_SKIP() << "this file system cannot make a folder unwritable for root";
        // The check that the lock holds, so that the test below cannot pass by accident.
        ASSERT_FALSE(engine::ReplaceFileAtomically(Profile::SavePath(), "x"));

        engine::LogCapture log;
        Faults::PlayedGame game;
        Profile* profile = Profile::Instance();
        EXPECT_EQ(profile->CoinAmount(), 77);
        EXPECT_EQ(profile->CurrentSkin(), "Knight");
        ASSERT_EQ(game.PlayLevels(2), 2);
        EXPECT_EQ(profile->PlayCount(), 14);
        EXPECT_EQ(log.Count(ProfileLine), 1);
        EXPECT_EQ(Faults::FileBytes(Profile::SavePath()), before);
    }
    // Writable again: the next start finds what was saved before, and saves once more.
    engine::LogCapture quiet;
    Faults::PlayedGame game;
    EXPECT_EQ(Profile::Instance()->PlayCount(), 12);
    EXPECT_EQ(Profile::Instance()->CoinAmount(), 77);
    ASSERT_EQ(game.PlayLevels(1), 1);
    game.Frames(2);
    auto after = Faults::ReadSave(Profile::SavePath());
    ASSERT_TRUE(after);
    EXPECT_EQ(after->playCount, 13);
    EXPECT_EQ(after->nCoins, Profile::Instance()->CoinAmount());  // 77 and what a win paid
    EXPECT_GE(after->nCoins, 77);
}

TEST(ReadOnlyDataFolder, TheServicesAgreeOnOneAdvertisingIdTheyCannotKeep) {
    Testing::TempDataDir base;
    const fs::path blocker = base.Path() / "blocker";
    std::ofstream(blocker) << "a file, not a folder";
    engine::LogCapture log;
    const std::string dataDir = (blocker / "kelvarro").string();
    const std::string first = sdk::DeviceAdvertisingId(dataDir);
    EXPECT_EQ(first.size(), 36u);
    EXPECT_EQ(sdk::DeviceAdvertisingId(dataDir), first)
        << "the ad SDK and attribution would disagree";
    engine::BackgroundWriter::Shared().Wait();
    EXPECT_EQ(log.Count(LogLevel::Error, "advertising id"), 1);
}

}  // namespace
}  // namespace Kelvarro
