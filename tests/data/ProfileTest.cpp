// The profile: first start, repairs, the property rules, one write per frame, saves on the
// background writer, damaged files and the atomic replace of save.dat.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>

#include "core/EventManager.h"
#include "data/Profile.h"
#include "data/Security.h"
#include "engine/Application.h"
#include "engine/AtomicFile.h"
#include "engine/BackgroundWriter.h"
#include "engine/DataFolderLock.h"
#include "engine/GamePause.h"
#include "engine/Log.h"
#include "engine/crypto/Base64.h"
#include "engine/crypto/Pbkdf2.h"
#include "engine/crypto/Rijndael256.h"
#include "tests/support/Gate.h"
#include "tests/support/TestWorld.h"

using namespace Kelvarro;
using Kelvarro::Testing::TempDataDir;
using Kelvarro::Testing::TestWorld;

namespace {

namespace fs = std::filesystem;

const std::string kVectors = std::string(KELVARRO_SHARED_DIR) + "/test-vectors/";
const LocalDateTime kStart{2026, 12, 18, 9, 21, 24};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// Counts the writes that reach the disk; can be told to stop half-way through the next one, or
// to hold the writes at a gate. Saves run on the background writer: the test reads the count
// once that thread is held or idle.
class CountingWriter : public engine::FileWriter {
  public:
    std::atomic<int> writes = 0;
    bool failHalfWay = false;
    Testing::Gate* hold = nullptr;  // the writes wait here until it opens

    Created CreateAndSync(const std::string& path, std::string_view content) override {
        ++writes;
        if (hold) hold->Pass();
        if (!failHalfWay) return FileWriter::CreateAndSync(path, content);
        // The disk fills up after half of the bytes: they are on disk, the call fails.
        FileWriter::CreateAndSync(path, content.substr(0, content.size() / 2));
        return Created::Failed;
    }
};

class ProfileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        LocalDateTime::SetNowSource([this] { return now; });
        Profile::SetFileWriter(&writer);
    }
    void TearDown() override {
        Profile::SetFileWriter(nullptr);
        LocalDateTime::SetNowSource({});
    }

    // The save file as the game would read it once the saves asked for so far are written:
    // decrypted with the build's passphrase.
    std::string SavedJson() const {
        Profile::WaitForSaves();
        const SecurityResult r =
            Security::Decrypt(ReadFile(Profile::SavePath()), Profile::Passphase());
        EXPECT_TRUE(r) << ToString(r.error);
        return r.text;
    }
    // Frames, then the background writer's saves: the file on disk is what those frames saved.
    void Frame(int count = 1) {
        world.Frame(count);
        Profile::WaitForSaves();
    }
    void WriteRecord(const std::string& json) {
        WriteFile(Profile::SavePath(), Security::Encrypt(json, Profile::Passphase()).text);
    }

    TempDataDir dataDir;
    TestWorld world;
    CountingWriter writer;
    LocalDateTime now = kStart;
};

constexpr const char* kFirstStartJson =
    R"({"nCoins":0,"level":1,"playCount":0,"nTablets":1,"firstTime":"12/18/2026 09:21:24","skins":["Humanoid","Boy","Girl"],"currentSkin":1})";

}  // namespace

TEST_F(ProfileTest, FirstStartMakesTheDefaultRecordAndWritesItNextFrame) {
    engine::LogCapture log;
    Profile* profile = Profile::Instance();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->CoinAmount(), 0);
    EXPECT_EQ(profile->Level(), 1);
    EXPECT_EQ(profile->PlayCount(), 0);
    EXPECT_EQ(profile->TabletAmount(), 1);
    ASSERT_NE(profile->Skins(), nullptr);
    EXPECT_EQ(*profile->Skins(), (std::vector<std::string>{"Humanoid", "Boy", "Girl"}));
    EXPECT_EQ(profile->CurrentSkin(), "Boy");
    EXPECT_EQ(profile->FirstOpenTime(), kStart);
    EXPECT_FALSE(fs::exists(Profile::SavePath()));  // marked, not written yet

    Frame();
    EXPECT_EQ(writer.writes, 1);
    EXPECT_EQ(SavedJson(), kFirstStartJson);
    EXPECT_EQ(log.Entries().size(), 0u);  // nothing logged, nothing shown
    Frame(3);
    EXPECT_EQ(writer.writes, 1);  // nothing changed since
}

// What the game writes is the plain format: any implementation opens it with the primitives
// alone, one step at a time.
TEST_F(ProfileTest, TheWrittenFileOpensWithThePrimitivesStepByStep) {
    Profile::Instance();
    Frame();
    const std::string text = ReadFile(Profile::SavePath());
    EXPECT_EQ(
        text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
        std::string::npos);  // Base64 only: no byte-order mark, no line break
    auto bytes = engine::crypto::Base64Decode(text);
    ASSERT_TRUE(bytes.has_value());
    ASSERT_EQ(bytes->size(), 64 + 32 * (std::string(kFirstStartJson).size() / 32 + 1));
    std::array<uint8_t, 32> key{};
    ASSERT_TRUE(engine::crypto::Pbkdf2HmacSha1(Profile::Passphase(), std::span(bytes->data(), 32),
                                               1000, key));
    engine::crypto::Rijndael256 cipher(key);
    std::span<uint8_t> body(bytes->data() + 64, bytes->size() - 64);
    ASSERT_TRUE(cipher.CbcDecrypt(std::span<const uint8_t, 32>(bytes->data() + 32, 32), body));
    const uint8_t pad = body.back();
    ASSERT_TRUE(pad >= 1 && pad <= 32);
    for (size_t i = body.size() - pad; i < body.size(); ++i) ASSERT_EQ(body[i], pad);
    EXPECT_EQ(std::string(body.begin(), body.end() - pad), kFirstStartJson);
}

TEST_F(ProfileTest, ASaveWithAByteOrderMarkStillOpens) {
    WriteFile(Profile::SavePath(),
              "\xEF\xBB\xBF" + ReadFile(kVectors + "envelope-vrel5829.save.dat"));
    EXPECT_EQ(Profile::Instance()->CoinAmount(), 7);
}

TEST_F(ProfileTest, LoadsTheSaveFileWrittenByAnotherImplementation) {
    fs::copy_file(kVectors + "envelope-vrel5829.save.dat", Profile::SavePath());
    Profile* profile = Profile::Instance();
    EXPECT_EQ(profile->CoinAmount(), 7);
    EXPECT_EQ(profile->Level(), 3);
    EXPECT_EQ(profile->PlayCount(), 12);
    EXPECT_EQ(profile->TabletAmount(), 2);
    EXPECT_EQ(*profile->Skins(), (std::vector<std::string>{"Humanoid", "Boy", "Girl", "Ninja"}));
    EXPECT_EQ(profile->CurrentSkin(), "Ninja");
    EXPECT_EQ(profile->FirstOpenTime(), (LocalDateTime{2026, 1, 2, 3, 4, 5}));
    Frame(2);
    EXPECT_EQ(writer.writes, 0);  // a valid record needs no repair, so no write
}

TEST_F(ProfileTest, RepairsEmptySkinsAndLevelAndTabletsAtZero) {
    WriteRecord(
        R"({"nCoins":5,"level":0,"playCount":2,"nTablets":-3,"firstTime":"","skins":[],"currentSkin":7})");
    Profile* profile = Profile::Instance();
    EXPECT_EQ(profile->CoinAmount(), 5);
    EXPECT_EQ(profile->Level(), 1);
    EXPECT_EQ(profile->TabletAmount(), 1);
    EXPECT_EQ(*profile->Skins(), (std::vector<std::string>{"Humanoid", "Boy", "Girl"}));
    EXPECT_EQ(profile->CurrentSkinIndex(), 1);
    Frame();
    EXPECT_EQ(
        SavedJson(),
        R"({"nCoins":5,"level":1,"playCount":2,"nTablets":1,"firstTime":"","skins":["Humanoid","Boy","Girl"],"currentSkin":1})");
}

TEST_F(ProfileTest, MissingMembersReadAsZeroAndAreRepaired) {
    WriteRecord(R"({"nCoins":9,"extra":{"ignored":true}})");
    Profile* profile = Profile::Instance();
    EXPECT_EQ(profile->CoinAmount(), 9);
    EXPECT_EQ(profile->Level(), 1);
    EXPECT_EQ(profile->PlayCount(), 0);
    EXPECT_EQ(profile->TabletAmount(), 1);
    EXPECT_EQ(profile->CurrentSkin(), "Boy");
    // An empty first time reads as the current time, on each read.
    EXPECT_EQ(profile->FirstOpenTime(), kStart);
    now.minute = 22;
    EXPECT_EQ(profile->FirstOpenTime().minute, 22);
}

// A reload that cannot read the file keeps the record in memory; one that reads an empty
// record starts over.
TEST_F(ProfileTest, InitializeKeepsTheRecordWhenTheFileCannotBeRead) {
    Profile* profile = Profile::Instance();
    profile->SetCoinAmount(42);
    Frame();
    WriteFile(Profile::SavePath(), "damaged");
    profile->Initialize();
    EXPECT_EQ(profile->CoinAmount(), 42);
    // The damaged file is written over with the record at the next frame.
    EXPECT_TRUE(profile->SaveDue());
    Frame();
    EXPECT_FALSE(profile->SaveDue());

    fs::remove(Profile::SavePath());
    profile->Initialize();
    EXPECT_EQ(profile->CoinAmount(), 42);

    WriteRecord("");
    profile->Initialize();
    EXPECT_EQ(profile->CoinAmount(), 0);
    EXPECT_TRUE(profile->SaveDue());
}

TEST_F(ProfileTest, AnOutOfRangeSkinIndexStaysAndReadsAsNoSkin) {
    WriteRecord(R"({"level":2,"nTablets":1,"skins":["Humanoid"],"currentSkin":4})");
    Profile* profile = Profile::Instance();
    EXPECT_EQ(profile->CurrentSkinIndex(), 4);
    EXPECT_EQ(profile->CurrentSkin(), "");
    Frame();
    EXPECT_EQ(writer.writes, 0);
}

// Every kind of unreadable save gives a new profile, written at the next frame; the file it
// replaces is first moved to save.dat.damaged, with one line saying so.
TEST_F(ProfileTest, AnUnreadableSaveIsMovedAsideForANewProfile) {
    const std::string valid = Security::Encrypt(kFirstStartJson, Profile::Passphase()).text;
    const struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"garbage", "\x01\x02 this is not a save file \xff\xfe"},
        {"truncated", valid.substr(0, valid.size() / 2)},
        {"empty", ""},
        {"other passphrase", Security::Encrypt(R"({"nCoins":99})", "Other123").text},
        {"invalid UTF-8 inside",
         Security::Encrypt("\xff\xfe\x80{\"nCoins\":99}", Profile::Passphase()).text},
        {"not an object", Security::Encrypt("[1,2,3]", Profile::Passphase()).text},
        {"larger than 1 MiB", std::string(Profile::MaxSaveFileBytes + 1, 'A')},
    };
    const std::string save = Profile::SavePath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(save + ".damaged");
        TestWorld caseWorld;
        WriteFile(save, c.content);
        engine::LogCapture log;
        Profile* profile = Profile::Instance();
        EXPECT_EQ(profile->CoinAmount(), 0);
        EXPECT_EQ(profile->Level(), 1);
        EXPECT_EQ(profile->CurrentSkin(), "Boy");
        EXPECT_TRUE(profile->SaveDue());
        EXPECT_EQ(ReadFile(save + ".damaged"), c.content);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_NE(log.Entries()[0].message.find(save + ".damaged"), std::string::npos);
        caseWorld.Frame();
        EXPECT_EQ(SavedJson(), kFirstStartJson);
        EXPECT_EQ(ReadFile(save + ".damaged"), c.content);
    }
    // The empty record is a record, read as such: nothing to keep.
    fs::remove(save + ".damaged");
    TestWorld last;
    WriteRecord("");
    Profile::Instance();
    EXPECT_FALSE(fs::exists(save + ".damaged"));
}

// A second damaged save keeps the first one: it gets the time it was found in its name, and a
// third one in the same second a number after that.
TEST_F(ProfileTest, AnEarlierDamagedSaveIsKeptToo) {
    const std::string save = Profile::SavePath();
    WriteFile(save + ".damaged", "the first");
    for (const char* next : {"the second", "the third"}) {
        TestWorld w;
        WriteFile(save, next);
        Profile::Instance();
    }
    EXPECT_EQ(ReadFile(save + ".damaged"), "the first");
    EXPECT_EQ(ReadFile(save + ".damaged-20261218-092124"), "the second");
    EXPECT_EQ(ReadFile(save + ".damaged-20261218-092124-2"), "the third");
}

// A member of the wrong type keeps every other member and reads as missing, so the usual
// repairs give it its default; the repaired record is written back at the next frame.
TEST_F(ProfileTest, AMemberOfTheWrongTypeIsRepairedAndTheRestKept) {
    const std::string rest =
        R"("playCount":40,"nTablets":2,"firstTime":"01/02/2026 03:04:05","skins":["Humanoid","Boy","Girl","Ninja"],"currentSkin":3)";
    const struct Case {
        const char* name;
        std::string json;
        std::string expected;  // the record written back
        const char* member;
    } cases[] = {
        {"coins as text", R"({"nCoins":"250","level":7,)" + rest + "}",
         R"({"nCoins":0,"level":7,)" + rest + "}", "nCoins"},
        {"level as fraction", R"({"nCoins":250,"level":3.5,)" + rest + "}",
         R"({"nCoins":250,"level":1,)" + rest + "}", "level"},
        {"coins beyond 32 bits", R"({"nCoins":4294967296,"level":7,)" + rest + "}",
         R"({"nCoins":0,"level":7,)" + rest + "}", "nCoins"},
        {"first time a number",
         R"({"nCoins":250,"level":7,"playCount":40,"nTablets":2,"firstTime":5,"skins":["Boy"],"currentSkin":0})",
         R"({"nCoins":250,"level":7,"playCount":40,"nTablets":2,"firstTime":"","skins":["Boy"],"currentSkin":0})",
         "firstTime"},
        {"skins not a list",
         R"({"nCoins":250,"level":7,"playCount":40,"nTablets":2,"firstTime":"","skins":"Boy","currentSkin":0})",
         R"({"nCoins":250,"level":7,"playCount":40,"nTablets":2,"firstTime":"","skins":["Humanoid","Boy","Girl"],"currentSkin":1})",
         "skins"},
        {"a skin not a text",
         R"({"nCoins":250,"level":7,"playCount":40,"nTablets":2,"firstTime":"","skins":["Humanoid",3,"Ninja"],"currentSkin":1})",
         R"({"nCoins":250,"level":7,"playCount":40,"nTablets":2,"firstTime":"","skins":["Humanoid","Ninja"],"currentSkin":1})",
         "skins"},
        {"tablets as true", R"({"nCoins":250,"level":7,"playCount":40,"nTablets":true})",
         R"({"nCoins":250,"level":7,"playCount":40,"nTablets":1,"firstTime":"","skins":["Humanoid","Boy","Girl"],"currentSkin":1})",
         "nTablets"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld caseWorld;
        WriteRecord(c.json);
        engine::LogCapture log;
        Profile::Instance();
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].level, engine::LogLevel::Warning);
        EXPECT_NE(log.Entries()[0].message.find(std::string(" ") + c.member + " of the wrong type"),
                  std::string::npos)
            << log.Entries()[0].message;
        caseWorld.Frame();
        EXPECT_EQ(SavedJson(), c.expected);
        EXPECT_FALSE(fs::exists(Profile::SavePath() + ".damaged"));
    }
}

TEST_F(ProfileTest, InvalidUtf8InsideASkinNameIsReplacedNotRejected) {
    WriteRecord("{\"level\":2,\"nTablets\":1,\"skins\":[\"Nin\xffja\"],\"currentSkin\":0}");
    Profile* profile = Profile::Instance();
    EXPECT_EQ(profile->Level(), 2);
    EXPECT_EQ(profile->CurrentSkin(), "Nin\xEF\xBF\xBDja");
}

TEST_F(ProfileTest, PropertyRules) {
    Profile* profile = Profile::Instance();
    Frame();
    const int before = writer.writes;

    profile->SetLevel(0);
    EXPECT_EQ(profile->Level(), 1);
    profile->SetLevel(-5);
    EXPECT_EQ(profile->Level(), 1);
    profile->SetLevel(12);
    EXPECT_EQ(profile->Level(), 12);
    profile->SetTabletAmount(0);
    EXPECT_EQ(profile->TabletAmount(), 0);  // only the next load raises it
    profile->SetCoinAmount(-40);
    EXPECT_EQ(profile->CoinAmount(), -40);  // stored as given
    profile->SetPlayCount(3);
    EXPECT_EQ(profile->PlayCount(), 3);
    Frame();
    EXPECT_EQ(writer.writes, before + 1);

    // Out-of-range selections change nothing and schedule nothing.
    for (int index : {3, -1, 100}) profile->SetCurrentSkinIndex(index);
    profile->SetCurrentSkin("Ninja");
    profile->SetCurrentSkin("girl");  // case-sensitive
    EXPECT_EQ(profile->CurrentSkinIndex(), 1);
    EXPECT_FALSE(profile->SaveDue());
    profile->SetCurrentSkin("Girl");
    EXPECT_EQ(profile->CurrentSkinIndex(), 2);
    profile->SetCurrentSkinIndex(0);
    EXPECT_EQ(profile->CurrentSkin(), "Humanoid");
    EXPECT_TRUE(profile->SaveDue());
    Frame();

    // Unlocking selects the new skin; an unlocked or empty name changes nothing.
    profile->UnlockSkin("Ninja");
    EXPECT_EQ(profile->CurrentSkin(), "Ninja");
    EXPECT_EQ(profile->CurrentSkinIndex(), 3);
    Frame();
    for (const char* again : {"Boy", "Ninja", ""}) profile->UnlockSkin(again);
    EXPECT_EQ(profile->Skins()->size(), 4u);
    EXPECT_EQ(profile->CurrentSkin(), "Ninja");
    EXPECT_FALSE(profile->SaveDue());

    // A direct change to the list is written only when asked for.
    profile->Skins()->push_back("Pirate");
    EXPECT_FALSE(profile->SaveDue());
    profile->RequestSave();
    Frame();
    EXPECT_NE(SavedJson().find("\"Pirate\""), std::string::npos);

    // The reload reads back what was written, and raises the tablets to 1.
    profile->Initialize();
    EXPECT_EQ(profile->Level(), 12);
    EXPECT_EQ(profile->CoinAmount(), -40);
    EXPECT_EQ(profile->TabletAmount(), 1);
    EXPECT_EQ(profile->Skins()->back(), "Pirate");
}

TEST_F(ProfileTest, OnlyVipAndCoinsAnnounceOnTheBus) {
    Profile* profile = Profile::Instance();
    EventManager* bus = EventManager::Instance();
    ASSERT_NE(bus, nullptr);
    const size_t start = bus->PendingCount();
    profile->SetLevel(4);
    profile->SetPlayCount(2);
    profile->UnlockSkin("Ninja");
    profile->SetTabletAmount(3);
    EXPECT_EQ(bus->PendingCount(), start);

    profile->SetVip(false);  // already false
    EXPECT_EQ(bus->PendingCount(), start);
    profile->SetVip(true);
    EXPECT_TRUE(profile->Vip());
    EXPECT_EQ(bus->PendingCount(), start + 1);
    Frame();
    EXPECT_FALSE(profile->SaveDue());
    profile->SetVip(false);
    EXPECT_FALSE(profile->SaveDue());  // the flag is never saved

    const int coins = profile->CoinAmount();
    const size_t beforeCoins = bus->PendingCount();
    profile->SetCoinAmount(coins);  // the same value still announces and saves
    EXPECT_EQ(bus->PendingCount(), beforeCoins + 1);
    EXPECT_TRUE(profile->SaveDue());
    EXPECT_EQ(SavedJson().find("vip"), std::string::npos);
}

TEST_F(ProfileTest, SeveralChangesInOneFrameWriteOnce) {
    Profile* profile = Profile::Instance();
    Frame();
    const int before = writer.writes;
    profile->SetCoinAmount(10);
    profile->SetLevel(2);
    profile->UnlockSkin("Ninja");
    Frame();
    EXPECT_EQ(writer.writes, before + 1);
    Frame(2);
    EXPECT_EQ(writer.writes, before + 1);
    EXPECT_EQ(
        SavedJson(),
        R"({"nCoins":10,"level":2,"playCount":0,"nTablets":1,"firstTime":"12/18/2026 09:21:24","skins":["Humanoid","Boy","Girl","Ninja"],"currentSkin":3})");
    // Two saves of the same record are different files.
    const std::string first = ReadFile(Profile::SavePath());
    profile->RequestSave();
    Frame();
    EXPECT_NE(ReadFile(Profile::SavePath()), first);
}

// The main thread only hands the record over: while one save is being written, the frames go
// on, the file keeps the old save, and the saves asked for meanwhile become one later write of
// the newest record.
TEST_F(ProfileTest, SavesAskedForDuringAWriteBecomeOneWriteOfTheNewest) {
    Profile* profile = Profile::Instance();
    Frame();
    const std::string old = ReadFile(Profile::SavePath());
    const int before = writer.writes;
    Testing::Gate gate;
    writer.hold = &gate;
    profile->SetCoinAmount(1);
    world.Frame();  // the frames go on without waiting for the writer
    gate.WaitUntilEntered();
    for (int coins : {2, 3, 4}) {
        profile->SetCoinAmount(coins);
        world.Frame();
        EXPECT_FALSE(profile->SaveDue());
    }
    EXPECT_EQ(writer.writes, before + 1);
    EXPECT_EQ(ReadFile(Profile::SavePath()), old);
    gate.Open();
    Profile::WaitForSaves();
    writer.hold = nullptr;
    EXPECT_EQ(writer.writes, before + 2);
    EXPECT_NE(SavedJson().find("\"nCoins\":4,"), std::string::npos);
}

// On a phone the pause may be the last moment the game sees: it, and quitting, save what is due
// and return only once the writer is done.
TEST_F(ProfileTest, PauseAndQuitSaveWhatIsDueAndWaitForTheWriter) {
    Profile* profile = Profile::Instance();
    Frame();
    const int before = writer.writes;
    profile->SetCoinAmount(7);
    world.World().NotifyPause(true);
    EXPECT_FALSE(profile->SaveDue());
    EXPECT_EQ(engine::BackgroundWriter::Shared().Pending(), 0u);
    EXPECT_EQ(writer.writes, before + 1);
    EXPECT_NE(SavedJson().find("\"nCoins\":7,"), std::string::npos);
    world.World().NotifyPause(false);
    world.World().NotifyPause(true);  // nothing due: nothing written
    EXPECT_EQ(writer.writes, before + 1);

    profile->SetCoinAmount(8);
    world.World().NotifyQuit();
    EXPECT_EQ(engine::BackgroundWriter::Shared().Pending(), 0u);
    EXPECT_EQ(writer.writes, before + 2);
    EXPECT_NE(SavedJson().find("\"nCoins\":8,"), std::string::npos);
}

// An advertisement of the game's own pauses the play but not the program: what is due goes to
// the writer without the frame waiting for it. Losing the focus on top of it still waits.
TEST_F(ProfileTest, AnAdvertisementsPauseHandsTheSaveOverWithoutWaiting) {
    Profile* profile = Profile::Instance();
    Frame();
    const int before = writer.writes;
    Testing::Gate gate;
    writer.hold = &gate;
    profile->SetCoinAmount(9);
    engine::GamePause& pause = engine::GamePause::Of(world.World());
    pause.Set(engine::PauseReason::Advertisement, true);  // returns with the write held
    EXPECT_FALSE(profile->SaveDue());
    gate.WaitUntilEntered();  // the write is under way while the frame goes on
    EXPECT_EQ(engine::BackgroundWriter::Shared().Pending(), 1u);
    gate.Open();
    Profile::WaitForSaves();
    writer.hold = nullptr;
    EXPECT_EQ(writer.writes, before + 1);
    pause.Set(engine::PauseReason::Advertisement, false);

    profile->SetCoinAmount(10);
    pause.Set(engine::PauseReason::Focus, true);
    EXPECT_EQ(engine::BackgroundWriter::Shared().Pending(), 0u);
    EXPECT_EQ(writer.writes, before + 2);
    EXPECT_NE(SavedJson().find("\"nCoins\":10,"), std::string::npos);
    pause.Set(engine::PauseReason::Focus, false);
}

// The file on disk is always the old save or the new one: a write that dies half-way leaves the
// old save byte for byte, and the failed save is not retried until the next change.
TEST_F(ProfileTest, AWriteThatFailsHalfWayLeavesTheOldSave) {
    Profile* profile = Profile::Instance();
    profile->SetCoinAmount(5);
    Frame();
    const std::string old = ReadFile(Profile::SavePath());
    ASSERT_FALSE(old.empty());

    writer.failHalfWay = true;
    profile->SetCoinAmount(6);
    Frame();
    EXPECT_EQ(ReadFile(Profile::SavePath()), old);
    EXPECT_TRUE(engine::LeftoverTemporariesOf(Profile::SavePath()).empty());
    EXPECT_EQ(profile->CoinAmount(), 6);  // memory stays current
    const int writes = writer.writes;
    Frame(2);
    EXPECT_EQ(writer.writes, writes);

    writer.failHalfWay = false;
    profile->SetLevel(3);
    Frame();
    EXPECT_NE(SavedJson().find("\"nCoins\":6,\"level\":3"), std::string::npos);
}

TEST_F(ProfileTest, AnUnwritableFolderGetsOneLogLine) {
    // A data folder below a plain file can never be made.
    WriteFile((dataDir.Path() / "file").string(), "x");
    engine::Application::SetPersistentDataPath((dataDir.Path() / "file" / "data").string());
    engine::LogCapture log;
    Profile* profile = Profile::Instance();
    profile->SetCoinAmount(3);
    Frame();
    EXPECT_EQ(writer.writes, 1);
    EXPECT_FALSE(fs::exists(Profile::SavePath()));
    EXPECT_EQ(profile->CoinAmount(), 3);
    EXPECT_FALSE(profile->SaveDue());
    // The next change tries again, quietly: one line while saving keeps failing.
    profile->SetCoinAmount(4);
    Frame();
    EXPECT_EQ(writer.writes, 2);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].level, engine::LogLevel::Error);
    EXPECT_NE(log.Entries()[0].message.find("Profile: cannot write"), std::string::npos);
    engine::Application::SetPersistentDataPath(dataDir.Path().string());
}

// Temporary files of saves that a killed game never finished go when the profile starts, in a
// folder the game holds; a folder that only looks like one is not the game's to remove.
TEST_F(ProfileTest, LeftoverTemporaryFilesGoAtStart) {
    const std::string save = Profile::SavePath();
    WriteFile(save + ".tmp", "half a save from an older version");
    WriteFile(save + ".tmp-k3j5h7g9f1", "half a save from a crash");
    fs::create_symlink(save + ".elsewhere", save + ".tmp-planted");
    fs::create_directory(save + ".tmp-folder");
    const engine::DataFolderLock held(dataDir.Path().string());
    ASSERT_EQ(held.GetStatus(), engine::DataFolderLock::Status::Held);
    Profile::Instance();
    EXPECT_TRUE(engine::LeftoverTemporariesOf(save).empty());
    EXPECT_TRUE(fs::is_directory(save + ".tmp-folder"));
    Frame();
    EXPECT_EQ(SavedJson(), kFirstStartJson);
}

TEST(LocalDateTimeTest, FormatsAndParsesTheSaveFilePattern) {
    EXPECT_EQ((LocalDateTime{2026, 12, 18, 9, 21, 24}.Format()), "12/18/2026 09:21:24");
    EXPECT_EQ((LocalDateTime{2026, 1, 2, 23, 4, 5}.Format()), "01/02/2026 23:04:05");
    EXPECT_EQ(LocalDateTime::Parse("01/02/2026 03:04:05"), (LocalDateTime{2026, 1, 2, 3, 4, 5}));
    EXPECT_EQ(LocalDateTime::Parse("1/2/2026 3:04:05"), (LocalDateTime{2026, 1, 2, 3, 4, 5}));
    EXPECT_EQ(LocalDateTime::Parse("02/29/2024"), (LocalDateTime{2024, 2, 29, 0, 0, 0}));
    for (const char* bad : {"", "02/29/2026 00:00:00", "13/01/2026 00:00:00", "12/18/2026 24:00:00",
                            "12/18/2026 09:21:24 PM", "2026-12-18 09:21:24", "12/18/26 09:21:24"})
        EXPECT_FALSE(LocalDateTime::Parse(bad).has_value()) << bad;
}

// A clock set past the year 9999 (or before year 1) still writes a first time that reads back.
TEST(LocalDateTimeTest, ADateOutsideFourDigitsOfYearIsKeptReadable) {
    const struct Case {
        LocalDateTime time;
        const char* text;
    } cases[] = {
        {{10000, 1, 1, 0, 0, 0}, "12/31/9999 23:59:59"},
        {{275760, 9, 13, 0, 0, 0}, "12/31/9999 23:59:59"},
        {{9999, 12, 31, 23, 59, 59}, "12/31/9999 23:59:59"},
        {{0, 6, 1, 12, 0, 0}, "01/01/0001 00:00:00"},
        {{-5, 6, 1, 12, 0, 0}, "01/01/0001 00:00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.time.Format(), c.text);
        EXPECT_TRUE(LocalDateTime::Parse(c.time.Format()).has_value()) << c.text;
    }
}

// The record reader over thousands of mutated texts: never a crash, and a text it accepts is
// written back as a record it accepts again unchanged.
TEST(UserDataTest, MutatedRecordsNeverCrashTheReader) {
    std::mt19937 rng(77);
    const std::string base = kFirstStartJson;
    const std::string pieces[] = {"{",   "}",       "[",    "]",          "\"",   ":",
                                  ",",   "-",       "1",    "9999999999", "null", "true",
                                  "1.5", "\\u0000", "\xff", "\xc3\xa9",   " "};
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    int accepted = 0;
    for (int n = 0; n < 5000; ++n) {
        std::string text = base;
        const int edits = 1 + static_cast<int>(pick(3));
        for (int e = 0; e < edits; ++e) {
            const size_t at = pick(text.size() + 1);
            if (pick(2) == 0 && at < text.size())
                text.erase(at, 1 + pick(4));
            else
                text.insert(at, pieces[pick(std::size(pieces))]);
        }
        const UserDataParse parsed = UserData::FromJson(text);
        if (parsed.status != UserDataParse::Status::Ok) continue;
        ++accepted;
        const UserDataParse again = UserData::FromJson(parsed.record.ToJson());
        ASSERT_EQ(again.status, UserDataParse::Status::Ok) << text;
        ASSERT_EQ(again.record, parsed.record.skins ? parsed.record : [&] {
            UserData withList = parsed.record;
            withList.skins.emplace();
            return withList;
        }()) << text;
    }
    EXPECT_GT(accepted, 25);
}

TEST_F(ProfileTest, AdvancingTheLevelSavesAndAnnouncesItAndStopsAtTheTop) {
    Profile* profile = Profile::Instance();
    EventManager* bus = EventManager::Instance();
    Frame();
    const size_t start = bus->PendingCount();
    profile->AdvanceLevel();
    EXPECT_EQ(profile->Level(), 2);
    EXPECT_TRUE(profile->SaveDue());
    EXPECT_EQ(bus->PendingCount(), start + 1);
    Frame();
    EXPECT_NE(SavedJson().find("\"level\":2,"), std::string::npos);

    profile->SetLevel(std::numeric_limits<int32_t>::max());
    Frame();
    const size_t atTop = bus->PendingCount();
    profile->AdvanceLevel();
    EXPECT_EQ(profile->Level(), std::numeric_limits<int32_t>::max()) << "no wrap to a negative";
    EXPECT_FALSE(profile->SaveDue());
    EXPECT_EQ(bus->PendingCount(), atTop) << "nothing changed, nothing said";
}

// Without the folder's lock another game may be writing one of them right now: they stay.
TEST_F(ProfileTest, TemporaryFilesStayWhenTheFolderIsNotHeld) {
    const std::string save = Profile::SavePath();
    WriteFile(save + ".tmp-k3j5h7g9f1", "another game's save, half written");
    Profile::Instance();
    Frame();
    EXPECT_EQ(engine::LeftoverTemporariesOf(save).size(), 1u);
}

// A folder put where save.dat was, during play: the next save moves it aside as a damaged save
// is moved, with one line, and writes the profile. Before, every later save failed and the
// session was lost.
TEST_F(ProfileTest, AFolderPutWhereTheSaveWasIsMovedAsideAndTheSaveWritten) {
    Profile* profile = Profile::Instance();
    Frame();
    const std::string save = Profile::SavePath();
    fs::remove(save);
    fs::create_directories(fs::path(save) / "inside");
    engine::LogCapture log;
    profile->SetCoinAmount(77);
    Frame();
    EXPECT_NE(SavedJson().find("\"nCoins\":77,"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(save + ".damaged/inside"));
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "a folder stood at " + save), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "cannot write"), 0);
}

// At quit, a save that failed earlier (the disk was full) is tried once more; when it still
// fails, the program is told, and says so as it ends.
TEST_F(ProfileTest, AtQuitTheLastFailedSaveIsTriedAgainAndALossIsReported) {
    Profile* profile = Profile::Instance();
    Frame();
    writer.failHalfWay = true;
    profile->SetCoinAmount(6);
    Frame();
    const int writes = writer.writes;
    world.World().NotifyQuit();
    Profile::WaitForSaves();
    EXPECT_EQ(writer.writes, writes + 1);
    EXPECT_NE(Profile::UnsavedProgress().find("could not be saved to " + Profile::SavePath()),
              std::string::npos)
        << Profile::UnsavedProgress();
}

TEST_F(ProfileTest, AtQuitASaveThatSucceedsAfterAFailureReportsNothing) {
    Profile* profile = Profile::Instance();
    Frame();
    writer.failHalfWay = true;
    profile->SetCoinAmount(6);
    Frame();
    writer.failHalfWay = false;  // the disk has room again
    world.World().NotifyQuit();
    EXPECT_NE(SavedJson().find("\"nCoins\":6,"), std::string::npos);
    EXPECT_EQ(Profile::UnsavedProgress(), "");
}
