// The option store on a disk that is slow, damaged or failing: a set never waits for the disk
// and lands behind the save handed over before it; a file that cannot be understood is kept
// aside before anything replaces it; a file that cannot be read is never written over; keys of
// another kind survive a set.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "engine/BackgroundWriter.h"
#include "engine/Log.h"
#include "engine/OptionStore.h"
#include "tests/support/Gate.h"
#include "tests/support/TestWorld.h"

using Kelvarro::Testing::Gate;
using Kelvarro::Testing::TempDataDir;

namespace {

namespace fs = std::filesystem;

std::string Text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Notes the thread the file was written on.
class ThreadNoting : public engine::FileWriter {
  public:
    Created CreateAndSync(const std::string& path, std::string_view content) override {
        thread = std::this_thread::get_id();
        return FileWriter::CreateAndSync(path, content);
    }
    std::thread::id thread;
};

// A read that fails with `error` after the file layer's own tries.
engine::ReadResult FailedRead(int error) {
    engine::ReadResult r;
    r.status = engine::ReadStatus::Failed;
    r.error = error;
    return r;
}

class OptionStoreTest : public ::testing::Test {
  protected:
    ~OptionStoreTest() override {
        engine::BackgroundWriter::Shared().Wait();
        engine::OptionStore::SetReader(nullptr);
    }
    fs::path File() const { return dir.Path() / engine::OptionStore::FileName; }
    TempDataDir dir;
};

}  // namespace

TEST_F(OptionStoreTest, ASetIsWrittenOnTheWriterBehindTheSaveBeforeIt) {
    engine::OptionStore store(File().string());
    ThreadNoting noting;
    store.SetFileWriter(&noting);
    Gate save;  // a save syncing on a slow disk
    engine::BackgroundWriter::Shared().Submit("save.dat", [&save] { save.Pass(); });
    save.WaitUntilEntered();
    EXPECT_TRUE(store.SetInt("Sfx", 0));  // returns while the disk is busy
    store.SetInt("Music", 0);
    EXPECT_FALSE(fs::exists(File()));  // behind the save, not beside it
    save.Open();
    engine::BackgroundWriter::Shared().Wait();
    EXPECT_NE(noting.thread, std::this_thread::get_id());
    EXPECT_EQ(nlohmann::json::parse(Text(File())), nlohmann::json({{"Music", 0}, {"Sfx", 0}}));
}

TEST_F(OptionStoreTest, AFileThatCannotBeUnderstoodIsKeptAsideBeforeASet) {
    const struct Case {
        const char* what;
        std::string content;
    } cases[] = {
        {"not json", "{\"Sfx\": 0, \"Music\""},
        {"not an object", "[1, 2]"},
        {"too large", std::string(300 * 1024, ' ') + "{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.Path());
        fs::create_directories(dir.Path());
        Put(File(), c.content);
        engine::LogCapture log;
        engine::OptionStore store(File().string());
        EXPECT_EQ(log.Count(engine::LogLevel::Warning, "options.json.damaged"), 1);
        store.SetInt("Vibration", 0);
        engine::BackgroundWriter::Shared().Wait();
        EXPECT_EQ(Text(dir.Path() / "options.json.damaged"), c.content);
        EXPECT_EQ(nlohmann::json::parse(Text(File())), nlohmann::json({{"Vibration", 0}}));

        // A second damaged file keeps the first one and goes to a stamped name.
        Put(File(), c.content);
        engine::OptionStore again(File().string());
        again.SetInt("Sfx", 0);
        engine::BackgroundWriter::Shared().Wait();
        int kept = 0;
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            if (entry.path().filename().string().rfind("options.json.damaged", 0) == 0) ++kept;
        EXPECT_EQ(kept, 2);
    }
}

TEST_F(OptionStoreTest, AFileThatCannotBeReadIsNeverReplaced) {
    const std::string content = R"({"Sfx": 0, "Music": 0})";
    Put(File(), content);
    for (int error : {EIO, EMFILE, ENFILE, ENOMEM, EACCES}) {
        SCOPED_TRACE(error);
        engine::OptionStore::SetReader(
            [error](const std::string&, size_t) { return FailedRead(error); });
        engine::LogCapture log;
        engine::OptionStore store(File().string());
        EXPECT_EQ(log.Count(engine::LogLevel::Error, "are not saved"), 1);
        EXPECT_TRUE(store.Unsaved());
        EXPECT_FALSE(store.SetInt("Vibration", 0));
        EXPECT_EQ(store.GetInt("Vibration", 1), 0);  // the session still has it
        EXPECT_FALSE(store.DeleteAll());
        engine::BackgroundWriter::Shared().Wait();
        EXPECT_EQ(Text(File()), content);
        EXPECT_FALSE(fs::exists(dir.Path() / "options.json.damaged"));
    }
}

TEST_F(OptionStoreTest, KeysOfAnotherKindAreWrittenBackAsTheyWere) {
    Put(File(), R"({"Sfx": 0, "Name": "Ann", "Big": 10000000000, "Half": 0.5})");
    engine::OptionStore store(File().string());
    EXPECT_FALSE(store.HasKey("Name"));
    store.SetInt("Music", 0);
    engine::BackgroundWriter::Shared().Wait();
    EXPECT_EQ(nlohmann::json::parse(Text(File())),
              nlohmann::json::parse(
                  R"({"Sfx": 0, "Music": 0, "Name": "Ann", "Big": 10000000000, "Half": 0.5})"));
}
