// Devices that are not there: no audio device (the game plays in silence) and no display for
// the window (the program says how to run without one and exits 2).
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/WindowRun.h"
#include "data/Profile.h"
#include "engine/Log.h"
#include "engine/audio/Audio.h"
#include "feedback/SoundManager.h"
#include "platform/sdl/audio/OpenAlAudio.h"
#include "tests/faults/GamePlay.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro {
namespace {

TEST(NoAudioDevice, TheGamePlaysInSilenceAfterOneLogLine) {
    // No driver at all, whatever the machine has; OpenAL reads this once per process, and no
    // other test of this program opens it.
    ::setenv("ALSOFT_DRIVERS", "none", 1);
    Testing::TempDataDir dir;
    engine::LogCapture log;
    EXPECT_FALSE(platform::sdl::UseOpenAlAudio());
    EXPECT_STREQ(engine::Audio::Backend().Name(), "silent");
    Faults::PlayedGame game;
    ASSERT_EQ(game.PlayLevels(2), 2) << "the game stopped playing";
    game.Frames(2);
    SoundManager* sound = SoundManager::Instance();
    ASSERT_NE(sound, nullptr);
    EXPECT_GT(sound->SfxPlayedCount(), 0) << "the duel started no sound at all";
    EXPECT_EQ(log.Count("no playback device"), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
    const auto save = Faults::ReadSave(Profile::SavePath());
    ASSERT_TRUE(save);
    EXPECT_EQ(save->playCount, 2);
}

// `make run` where no display can be opened: SDL_VIDEODRIVER names a driver that finds none,
// or the platform's own drivers find none. Our one line ends standard error (Wayland's client
// library may write its own complaint before it), exit code 2.
class NoDisplay : public ::testing::TestWithParam<const char*> {};

TEST_P(NoDisplay, TheWindowSaysHowToRunHeadlessAndExitsTwo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* driver = GetParam();
    EXPECT_EXIT(
        {
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            if (*driver)
                ::setenv("SDL_VIDEODRIVER", driver, 1);
            else
                ::unsetenv("SDL_VIDEODRIVER");
            ::setenv("ALSOFT_DRIVERS", "null", 1);
            std::vector<std::unique_ptr<FrameDriver>> drivers;
            WindowRunOptions options;
            options.frames = 1;
            std::exit(RunWindow(options, drivers));
        },
        ::testing::ExitedWithCode(2),
        "(^|\n)kelvarro: no display[^\n]*kelvarro --headless --autoplay --levels 3[^\n]*\n$");
}

INSTANTIATE_TEST_SUITE_P(Faults, NoDisplay,
                         ::testing::Values("", "x11", "wayland", "no-such-driver"),
                         [](const auto& info) {
                             std::string name = *info.param ? info.param : "unset";
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace
}  // namespace Kelvarro
