// The game's file handling against what can be found in a data folder: folders, FIFOs, sockets
// and links where files belong, names taken by someone else, a second writer, a full disk.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "engine/AtomicFile.h"
#include "engine/Time.h"
#include "tests/support/PlantedFiles.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using Kelvarro::Testing::NameOf;
using Kelvarro::Testing::Planted;
using Kelvarro::Testing::TempDataDir;

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

const std::string VictimText = "someone else's file\n";

class InPlaceOfAFile : public ::testing::TestWithParam<Planted> {
  protected:
    TempDataDir dir;
    fs::path file = dir.Path() / "file";
    fs::path victim = dir.Path() / "victim.txt";
    void SetUp() override {
        Write(victim, VictimText);
        Plant(GetParam(), file, victim);
    }
};

// A read returns at once: a link to a regular file is read, a link to nothing is no file, and
// anything else is unreadable (a FIFO would wait for a writer, a device would never end).
TEST_P(InPlaceOfAFile, AReadReturnsAtOnce) {
    const engine::ReadResult read = engine::ReadFileLimited(file.string(), 1024);
    switch (GetParam()) {
        case Planted::LinkToVictim:
            EXPECT_EQ(read.status, engine::ReadStatus::Ok);
            EXPECT_EQ(read.content, VictimText);
            break;
        case Planted::DanglingLink:
            EXPECT_EQ(read.status, engine::ReadStatus::Missing);
            break;
        default:
            EXPECT_EQ(read.status, engine::ReadStatus::Unreadable);
    }
}

// An append never goes through a link and never writes into anything but a regular file.
TEST_P(InPlaceOfAFile, AnAppendWritesNothingThere) {
    EXPECT_FALSE(engine::AppendLine(file.string(), R"({"event":"x"})"));
    EXPECT_EQ(Bytes(victim), VictimText);
    EXPECT_FALSE(fs::exists(dir.Path() / "nothing-here"));
}

// A replace puts a regular file in place of a FIFO, a socket or a link (never writing through
// the link); a folder stays, and the replace fails.
TEST_P(InPlaceOfAFile, AReplaceLeavesTheVictimAlone) {
    const bool replaced = engine::ReplaceFileAtomically(file.string(), "new content");
    EXPECT_EQ(Bytes(victim), VictimText);
    EXPECT_TRUE(engine::LeftoverTemporariesOf(file.string()).empty());
    if (GetParam() == Planted::Folder) {
        EXPECT_FALSE(replaced);
        EXPECT_TRUE(fs::is_directory(file));
    } else {
        EXPECT_TRUE(replaced);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        EXPECT_EQ(Bytes(file), "new content");
    }
}

INSTANTIATE_TEST_SUITE_P(AtomicFile, InPlaceOfAFile,
                         ::testing::Values(Planted::Folder, Planted::Fifo, Planted::Socket,
                                           Planted::LinkToVictim, Planted::LinkToDevice,
                                           Planted::DanglingLink),
                         [](const auto& info) { return NameOf(info.param); });

TEST(AtomicFile, ReadsStopAtTheLimitAndTellMissingFromUnreadable) {
    TempDataDir dir;
    const fs::path file = dir.Path() / "file";
    Write(file, std::string(100, 'x'));
    EXPECT_EQ(engine::ReadFileLimited(file.string(), 100).content, std::string(100, 'x'));
    EXPECT_EQ(engine::ReadFileLimited(file.string(), 99).status, engine::ReadStatus::TooLarge);
    EXPECT_EQ(engine::ReadFileLimited((dir.Path() / "none").string(), 99).status,
              engine::ReadStatus::Missing);
    // A data folder below a regular file: there is no file, rather than a damaged one.
    EXPECT_EQ(engine::ReadFileLimited((file / "save.dat").string(), 99).status,
              engine::ReadStatus::Missing);
}

// Writes the temporary file through the real file system, after planting a link at each of
// the first names it is handed, as someone guessing the name would.
class PlantingWriter : public engine::FileWriter {
  public:
    explicit PlantingWriter(fs::path victim) : _victim(std::move(victim)) {}
    Created CreateAndSync(const std::string& path, std::string_view content) override {
        if (planted.size() < 3) {
            fs::create_symlink(_victim, path);
            planted.push_back(path);
        }
        return FileWriter::CreateAndSync(path, content);
    }
    std::vector<std::string> planted;

  private:
    fs::path _victim;
};

TEST(AtomicFile, ALinkAtTheTemporaryNameIsNeverFollowed) {
    TempDataDir dir;
    const fs::path victim = dir.Path() / "victim.txt";
    Write(victim, VictimText);
    const std::string save = (dir.Path() / "save.dat").string();
    // The name older versions always used is nothing special now.
    fs::create_symlink(victim, save + ".tmp");
    PlantingWriter writer(victim);
    ASSERT_TRUE(engine::ReplaceFileAtomically(save, "the new save", writer));
    EXPECT_EQ(Bytes(save), "the new save");
    EXPECT_EQ(Bytes(victim), VictimText);
    ASSERT_EQ(writer.planted.size(), 3u);
    for (const std::string& link : writer.planted) {
        // Not ours: left where it was.
        EXPECT_TRUE(fs::is_symlink(link)) << link;
        EXPECT_EQ(link.rfind(save + ".tmp-", 0), 0u) << link;
    }
    EXPECT_NE(writer.planted[0], writer.planted[1]) << "every attempt takes a fresh name";
}

// Two writers replacing one file while a reader reads it: the reader only ever sees one whole
// content or the other, never an empty or a partial file.
TEST(AtomicFile, AReaderNeverSeesAnEmptyOrPartialFile) {
    TempDataDir dir;
    const std::string save = (dir.Path() / "save.dat").string();
    const std::string first(3000, 'a'), second(5000, 'b');
    ASSERT_TRUE(engine::ReplaceFileAtomically(save, first));
    std::atomic<int> writing{2};
    std::atomic<int> failedWrites{0};
    auto writer = [&](const std::string& content) {
        for (int i = 0; i < 150; ++i)
            if (!engine::ReplaceFileAtomically(save, content)) ++failedWrites;
        --writing;
    };
    std::thread a(writer, first), b(writer, second);
    int reads = 0, torn = 0;
    while (writing > 0 || reads < 100) {
        const engine::ReadResult read = engine::ReadFileLimited(save, 1 << 20);
        ++reads;
        if (read.status != engine::ReadStatus::Ok ||
            (read.content != first && read.content != second))
            ++torn;
    }
    a.join();
    b.join();
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_EQ(failedWrites, 0);
    EXPECT_TRUE(engine::LeftoverTemporariesOf(save).empty());
}

TEST(AtomicFile, ALineCutShortEarlierGetsItsNewlineBeforeTheNext) {
    TempDataDir dir;
    const fs::path log = dir.Path() / "events.jsonl";
    Write(log, "{\"event\":\"whole\"}\n{\"ev");
    ASSERT_TRUE(engine::AppendLine(log.string(), R"({"event":"next"})"));
    EXPECT_EQ(Bytes(log), "{\"event\":\"whole\"}\n{\"ev\n{\"event\":\"next\"}\n");
    ASSERT_TRUE(engine::AppendLine(log.string(), R"({"event":"last"})"));
    EXPECT_EQ(Bytes(log),
              "{\"event\":\"whole\"}\n{\"ev\n{\"event\":\"next\"}\n{\"event\":\"last\"}\n");
}

// On a full disk a line goes in whole or not at all, and once there is room again the lines go
// on where the whole ones ended.
TEST(AtomicFile, OnAFullDiskALineIsWrittenWholeOrNotAtAll) {
    TempDataDir dir;
    Kelvarro::Testing::SmallDisk disk(dir.Path() / "disk", 64 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
    const std::string log = (disk.Path() / "events.jsonl").string();
    const std::string line(999, 'x');  // 1000 bytes with its newline
    ASSERT_TRUE(engine::AppendLine(log, line));
    disk.Fill();
    // The file's last page still has room for a few lines; the one that crosses into the next
    // page is cut by the disk and taken back.
    int appended = 1;
    while (engine::AppendLine(log, line)) ASSERT_LT(++appended, 10);
    EXPECT_FALSE(engine::AppendLine(log, line));
    EXPECT_EQ(Bytes(log), [&] {
        std::string whole;
        for (int i = 0; i < appended; ++i) whole += line + "\n";
        return whole;
    }());

    disk.Free();
    ASSERT_TRUE(engine::AppendLine(log, "after"));
    EXPECT_EQ(Bytes(log).size(), static_cast<size_t>(appended) * 1000 + 6);
    EXPECT_EQ(Bytes(log).substr(Bytes(log).size() - 8), "x\nafter\n");
}

TEST(AtomicFile, OnAFullDiskAReplaceKeepsTheOldContent) {
    TempDataDir dir;
    Kelvarro::Testing::SmallDisk disk(dir.Path() / "disk", 64 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
    const std::string save = (disk.Path() / "save.dat").string();
    ASSERT_TRUE(engine::ReplaceFileAtomically(save, "the old save"));
    disk.Fill();
    EXPECT_FALSE(engine::ReplaceFileAtomically(save, std::string(5000, 'n')));
    EXPECT_EQ(Bytes(save), "the old save");
    EXPECT_TRUE(engine::LeftoverTemporariesOf(save).empty());
}

// Every damaged file goes aside under one scheme, on the one calendar, over nothing: the first
// to .damaged, the next ones to the time they were found, and names an older game gave (the
// store's ".damaged-2") stay where they are.
TEST(AtomicFile, DamagedFilesGoAsideUnderOneSchemeAndNeverOverAnother) {
    TempDataDir dir;
    const fs::path file = dir.Path() / "store_receipt.json";
    Write(dir.Path() / "store_receipt.json.damaged-2", "older game's");
    engine::Time::SetLocalNowSource([] { return engine::CalendarTime{2026, 3, 7, 9, 5, 1}; });
    const std::string expected[] = {".damaged", ".damaged-20260307-090501",
                                    ".damaged-20260307-090501-2", ".damaged-20260307-090501-3"};
    for (const std::string& suffix : expected) {
        Write(file, "damaged as" + suffix);
        EXPECT_EQ(engine::MoveAside(file.string()), file.string() + suffix);
        EXPECT_FALSE(fs::exists(file));
    }
    for (const std::string& suffix : expected)
        EXPECT_EQ(Bytes(file.string() + suffix), "damaged as" + suffix);
    EXPECT_EQ(Bytes(dir.Path() / "store_receipt.json.damaged-2"), "older game's");
    fs::create_directory(file);  // a folder in the file's place goes aside as it is
    EXPECT_EQ(engine::MoveAside(file.string()), file.string() + ".damaged-20260307-090501-4");
    EXPECT_EQ(engine::MoveAside(file.string()), std::nullopt) << "nothing left to move";
    engine::Time::SetLocalNowSource({});
}

class FailingRename : public engine::FileWriter {
  public:
    bool Rename(const std::string&, const std::string&) override { return false; }
};

// The browser copies its data folder to lasting storage when told of a replacement: it must
// hear of every replacement that landed, and of none that did not.
TEST(AtomicFile, ReplaceListenerHearsOnlyReplacementsThatLanded) {
    TempDataDir dir;
    std::vector<std::string> heard;
    engine::SetReplaceListener([&](const std::string& path) { heard.push_back(path); });
    const std::string path = (dir.Path() / "save.dat").string();
    ASSERT_TRUE(engine::ReplaceFileAtomically(path, "one"));
    FailingRename failing;
    ASSERT_FALSE(engine::ReplaceFileAtomically(path, "two", failing));
    engine::SetReplaceListener({});
    ASSERT_TRUE(engine::ReplaceFileAtomically(path, "three"));
    EXPECT_EQ(heard, std::vector<std::string>{path});
}

}  // namespace
