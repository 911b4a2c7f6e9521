// The program's window loop on the offscreen driver, and its answer when there is no display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/CommandLine.h"
#include "app/WindowRun.h"
#include "tests/render/RenderFixture.h"
#include "tests/support/TestWorld.h"

namespace {

std::filesystem::path TempDir(const char* name) {
    auto dir = Kelvarro::Testing::ScratchPath(name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

TEST(WindowSize, ParsesWidthByHeight) {
    int w = 0, h = 0;
    EXPECT_TRUE(Kelvarro::ParseWindowSize("720x1280", &w, &h));
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 1280);
    for (const char* bad :
         {"720", "720x", "x1280", "720*1280", "720x1280x3", "10x10", "-5x900", "720x1280 ",
          "4294967360x960", "720x+1280", " 720x1280", "0720x01280x", "720X"})
        EXPECT_FALSE(Kelvarro::ParseWindowSize(bad, &w, &h)) << bad;
}

TEST(WindowRun, WithoutADisplaySaysHowToRunHeadlessAndExitsTwo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            std::vector<std::unique_ptr<Kelvarro::FrameDriver>> drivers;
            Kelvarro::WindowRunOptions options;
            options.frames = 1;
            std::exit(Kelvarro::RunWindow(options, drivers));
        },
        ::testing::ExitedWithCode(2), "--headless --autoplay --levels 3");
}

// What a driver reports when the window's run ends decides the exit code (random play's
// violations), in the session the desktop and the browser share.
struct FailingReport : Kelvarro::FrameDriver {
    explicit FailingReport(int* reports) : reports(reports) {}
    bool Report() override {
        ++*reports;
        return false;
    }
    int* reports;
};

TEST(WindowRun, ADriverWhoseReportFailsTheRunMakesItExitOne) {
    REQUIRE_RENDERER();
    setenv("ALSOFT_DRIVERS", "null", 0);
    Kelvarro::Testing::TempDataDir data;
    int reports = 0;
    std::vector<std::unique_ptr<Kelvarro::FrameDriver>> drivers;
    drivers.push_back(std::make_unique<FailingReport>(&reports));
    Kelvarro::WindowRunOptions options;
    options.frames = 2;
    options.fixedStep = true;
    EXPECT_EQ(Kelvarro::RunWindow(options, drivers), 1);
    EXPECT_EQ(reports, 1);
}

TEST(WindowRun, RunsFramesAndWritesTheLastOneAsPng) {
    // The shared window keeps the GL driver loaded when the run closes its own and ends video.
    REQUIRE_RENDERER();
    setenv("ALSOFT_DRIVERS", "null", 0);
    Kelvarro::Testing::TempDataDir data;
    auto dir = TempDir("kelvarro_window_run");
    std::vector<std::unique_ptr<Kelvarro::FrameDriver>> drivers;
    Kelvarro::WindowRunOptions options;
    options.frames = 5;
    options.fixedStep = true;
    options.screenshotPath = (dir / "shots" / "last.png").string();
    EXPECT_EQ(Kelvarro::RunWindow(options, drivers), 0);
    EXPECT_TRUE(std::filesystem::exists(options.screenshotPath));
    EXPECT_GT(std::filesystem::file_size(options.screenshotPath), 1000u);
    std::filesystem::remove_all(dir);
}
