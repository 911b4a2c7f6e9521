// One game per data folder: the lock is held while its owner lives, refused to a second one,
// and anything odd at the lock file's name costs the lock, never the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "engine/DataFolderLock.h"
#include "engine/Log.h"
#include "engine/OptionStore.h"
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

// Anything odd at the lock file's name (a folder, a FIFO, a link) costs nothing: the folder
// itself is locked, a second game is still refused, nothing is logged and a link is not
// followed. Before, each of these let a second game play unlocked.
TEST(DataFolderLock, ALockFileThatCannotBeUsedStillLeavesTheFolderLocked) {
    for (Planted kind : {Planted::Folder, Planted::Fifo, Planted::LinkToVictim}) {
        SCOPED_TRACE(Kelvarro::Testing::NameOf(kind));
        TempDataDir dir;
        const fs::path victim = dir.Path() / "victim.txt";
        std::ofstream(victim) << "someone else's";
        Plant(kind, dir.Path() / DataFolderLock::FileName, victim);
        engine::LogCapture log;
        DataFolderLock lock(dir.Path().string());
        EXPECT_EQ(lock.GetStatus(), DataFolderLock::Status::Held);
        EXPECT_TRUE(DataFolderLock(dir.Path().string()).Busy());
        EXPECT_TRUE(log.Entries().empty());
        std::ifstream in(victim);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else's");
    }
    // A folder that cannot even be made: no lock, one warning, and the game plays on.
    TempDataDir base;
    std::ofstream(base.Path() / "file") << "a file, not a folder";
    engine::LogCapture log;
    EXPECT_EQ(DataFolderLock((base.Path() / "file" / "kelvarro").string()).GetStatus(),
              DataFolderLock::Status::Unavailable);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "a second game on this folder"), 1);
}

// During play the lock file, or the whole folder, is removed. The folder's lock keeps a second
// game out meanwhile; the next look (before each save) makes and locks what is gone again.
// Before, a second game started on the new lock file and both saved into one folder.
TEST(DataFolderLock, WhatIsRemovedDuringPlayIsLockedAgain) {
    TempDataDir dir;
    const std::string folder = dir.Path().string();
    DataFolderLock game(folder);
    ASSERT_EQ(game.GetStatus(), DataFolderLock::Status::Held);
    EXPECT_TRUE(DataFolderLock::Holds(folder));

    fs::remove(dir.Path() / DataFolderLock::FileName);
    EXPECT_TRUE(DataFolderLock(folder).Busy());
    EXPECT_TRUE(DataFolderLock::RecheckFor(folder));
    EXPECT_TRUE(fs::is_regular_file(dir.Path() / DataFolderLock::FileName));
    EXPECT_TRUE(DataFolderLock(folder).Busy());

    engine::LogCapture log;
    fs::remove_all(folder);
    EXPECT_TRUE(game.Recheck());
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "locked again"), 1);
    EXPECT_TRUE(DataFolderLock(folder).Busy());
    EXPECT_EQ(game.GetStatus(), DataFolderLock::Status::Held);
}

// The folder is removed and a second game makes it anew before the first one looks: the first
// one says once that it no longer saves there, and the second keeps it.
TEST(DataFolderLock, AFolderTakenByAnotherGameWhileItWasGoneIsLost) {
    TempDataDir dir;
    const std::string folder = dir.Path().string();
    DataFolderLock first(folder);
    fs::remove_all(folder);
    fs::create_directories(folder);
    DataFolderLock second(folder);
    ASSERT_EQ(second.GetStatus(), DataFolderLock::Status::Held);
    engine::LogCapture log;
    EXPECT_FALSE(first.Recheck());
    EXPECT_FALSE(first.Recheck());
    EXPECT_EQ(first.GetStatus(), DataFolderLock::Status::Lost);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "another game took"), 1);
    EXPECT_FALSE(DataFolderLock::Holds(folder) &&
                 first.GetStatus() == DataFolderLock::Status::Held);
    EXPECT_TRUE(second.Recheck());
}

}  // namespace

// The options' temporary files that a killed game left go when the store opens, and only in a
// folder this game holds: without the lock another game may be writing one.
TEST(DataFolderLock, TheOptionsTemporaryFilesGoOnlyWithTheLock) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "not held");
        TempDataDir dir;  // the persistent data folder while it lives
        const fs::path leftover =
            dir.Path() / (std::string(engine::OptionStore::FileName) + ".tmp-k3j5h7g9f1");
        std::ofstream(leftover) << "{\"Sfx\":";
        std::optional<DataFolderLock> lock;
        if (held) lock.emplace(dir.Path().string());
        engine::OptionStore::Shared();
        EXPECT_EQ(fs::exists(leftover), !held);
    }
}
