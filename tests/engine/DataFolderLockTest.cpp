// One game per data folder: the lock is held while its owner lives, refused to a second one,
// and anything odd at the lock file's name costs the lock, never the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "engine/DataFolderLock.h"
#include "engine/Log.h"
#include "tests/support/PlantedFiles.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using engine::DataFolderLock;
using Kelvarro::Testing::Planted;
using Kelvarro::Testing::TempDataDir;

TEST(DataFolderLock, ASecondGameOnTheFolderIsRefusedUntilTheFirstEnds) {
    TempDataDir dir;
    const std::string folder = dir.Path().string();
    std::optional<DataFolderLock> first;
    first.emplace(folder);
    ASSERT_EQ(first->GetStatus(), DataFolderLock::Status::Held);
    {
        DataFolderLock second(folder);
        EXPECT_TRUE(second.Busy());
        EXPECT_NE(second.Describe().find("another game is running on the data folder " + folder),
                  std::string::npos)
            << second.Describe();
        EXPECT_NE(second.Describe().find("--data-dir"), std::string::npos);
        // Another folder is free.
        TempDataDir other;
        EXPECT_EQ(DataFolderLock(other.Path().string()).GetStatus(), DataFolderLock::Status::Held);
    }
    first.reset();
    EXPECT_EQ(DataFolderLock(folder).GetStatus(), DataFolderLock::Status::Held);
    EXPECT_TRUE(fs::is_regular_file(dir.Path() / DataFolderLock::FileName));  // kept between runs
}

// No lock can be taken: the game plays on without one, with one warning, and a link there is
// not followed.
TEST(DataFolderLock, WithoutALockFileTheGamePlaysOnUnlocked) {
    for (Planted kind : {Planted::Folder, Planted::Fifo, Planted::LinkToVictim}) {
        SCOPED_TRACE(Kelvarro::Testing::NameOf(kind));
        TempDataDir dir;
        const fs::path victim = dir.Path() / "victim.txt";
        std::ofstream(victim) << "someone else's";
        Plant(kind, dir.Path() / DataFolderLock::FileName, victim);
        engine::LogCapture log;
        DataFolderLock lock(dir.Path().string());
        EXPECT_EQ(lock.GetStatus(), DataFolderLock::Status::Unavailable);
        EXPECT_EQ(log.Count(engine::LogLevel::Warning, DataFolderLock::FileName), 1);
        std::ifstream in(victim);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else's");
    }
    TempDataDir base;
    std::ofstream(base.Path() / "file") << "a file, not a folder";
    engine::LogCapture log;
    EXPECT_EQ(DataFolderLock((base.Path() / "file" / "kelvarro").string()).GetStatus(),
              DataFolderLock::Status::Unavailable);
}

}  // namespace
