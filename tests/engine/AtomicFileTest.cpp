#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/AtomicFile.h"
#include "tests/support/TestWorld.h"

namespace {

class FailingRename : public engine::FileWriter {
  public:
    bool Rename(const std::string&, const std::string&) override { return false; }
};

// The browser copies its data folder to lasting storage when told of a replacement: it must
// hear of every replacement that landed, and of none that did not.
TEST(AtomicFile, ReplaceListenerHearsOnlyReplacementsThatLanded) {
    Kelvarro::Testing::TempDataDir dir;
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
