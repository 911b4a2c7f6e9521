// The analytics outbox on disk: what a crash leaves is read back without its torn line, the
// bounds drop the oldest and the count survives a restart, and delivered lines never come back
// once the outbox has emptied.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "sdk/analytics/Outbox.h"
#include "sdk/common/JsonLines.h"
#include "sdk/net/HttpClient.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

std::string Row(int i) {
    return R"({"event_id":")" + std::to_string(i) + R"("})";
}

std::string FileText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Outbox, ALineCutShortByACrashIsNotAnEventAndTheNextAppendStartsClean) {
    Kelvarro::Testing::TempDataDir dir;
    const fs::path path = dir.Path() / "outbox.jsonl";
    std::ofstream(path) << Row(1) << "\n"
                        << Row(2) << "\n"
                        << R"({"event_id":"3)";
    sdk::Outbox outbox(path.string());
    EXPECT_EQ(outbox.Count(), 2u);
    outbox.Append(Row(4));
    EXPECT_EQ(FileText(path), Row(1) + "\n" + Row(2) + "\n" + Row(4) + "\n");
    const auto batch = outbox.Peek(10, 1 << 20);
    EXPECT_EQ(batch.lines, (std::vector<std::string>{Row(1), Row(2), Row(4)}));
}

TEST(Outbox, PastItsBoundsTheOldestGoAndTheCountSurvivesARestart) {
    Kelvarro::Testing::TempDataDir dir;
    const std::string path = (dir.Path() / "outbox.jsonl").string();
    {
        sdk::Outbox outbox(path, {.maxEvents = 10, .maxBytes = 1 << 20});
        for (int i = 1; i <= 11; ++i) outbox.Append(Row(i));
        EXPECT_EQ(outbox.Count(), 9u);  // nine tenths of the bound
        EXPECT_EQ(outbox.Dropped(), 2u);
    }
    sdk::Outbox again(path, {.maxEvents = 10, .maxBytes = 1 << 20});
    EXPECT_EQ(again.Dropped(), 2u);
    EXPECT_EQ(again.Peek(1, 1 << 20).lines, std::vector<std::string>{Row(3)});
    // The byte bound counts the same way: three rows of 16 bytes with their newlines.
    sdk::Outbox small((dir.Path() / "small.jsonl").string(), {.maxEvents = 100, .maxBytes = 40});
    for (int i = 1; i <= 3; ++i) small.Append(Row(i));
    EXPECT_LE(small.Bytes(), 36u);
    EXPECT_EQ(small.Dropped(), 1u);
}

TEST(Outbox, DeliveredLinesLeaveForGoodAndLinesQueuedMeanwhileStay) {
    Kelvarro::Testing::TempDataDir dir;
    const std::string path = (dir.Path() / "outbox.jsonl").string();
    sdk::Outbox outbox(path);
    for (int i = 1; i <= 3; ++i) outbox.Append(Row(i));
    const auto batch = outbox.Peek(2, 1 << 20);
    outbox.Append(Row(4));  // while the batch is on its way
    outbox.Remove(batch.last);
    EXPECT_EQ(outbox.Peek(10, 1 << 20).lines, (std::vector<std::string>{Row(3), Row(4)}));
    // Until the rest is delivered too the file may still hold the first two (a crash sends them
    // again); once the outbox is empty, so is the file.
    outbox.Remove(outbox.Peek(10, 1 << 20).last);
    EXPECT_EQ(outbox.Count(), 0u);
    EXPECT_EQ(FileText(path), "");
    EXPECT_EQ(sdk::Outbox(path).Count(), 0u);
}

TEST(HttpUrl, OnlyHttpAddressesAreFetchedAndTheLogNeverShowsWhatMayBeSecret) {
    struct Case {
        const char* url;
        bool http;
        const char* logged;
    };
    for (const Case& c : {
             Case{"http://127.0.0.1:8123/?query=INSERT", true, "http://127.0.0.1:8123"},
             Case{"HTTPS://studio.example/config.json", true, "https://studio.example"},
             Case{"https://user:secret@studio.example:8443/x?password=p", true,
                  "https://studio.example:8443"},
             Case{"http://", false, "http://"},
             Case{"http://:80/", false, "http://:80"},
             Case{"http://host/a b", false, "http://host"},
             Case{"file:///etc/passwd", false, "(not an http address)"},
             Case{"ftp://host/", false, "(not an http address)"},
             Case{"gopher://host/", false, "(not an http address)"},
             Case{"", false, "(not an http address)"},
         }) {
        EXPECT_EQ(sdk::IsHttpUrl(c.url), c.http) << c.url;
        EXPECT_EQ(sdk::UrlForLog(c.url), c.logged) << c.url;
    }
}

}  // namespace
