/*
 * Runs a window session from opening to exit code, with the frame loop and its pacing in between.
 */
#include "app/WindowRun.h"

#include <cstdio>

#include "app/WindowSession.h"
#include "engine/Application.h"
#include "platform/sdl/FramePacer.h"

namespace Kelvarro {

int RunWindow(const WindowRunOptions& options, std::vector<std::unique_ptr<FrameDriver>>& drivers) {
    WindowSession session(options, drivers);
    std::string error;
    // A nonzero code skips the loop and Finish; the session's destructor still closes what was
    // opened.
    if (int code = session.Open(true, &error)) {
        if (code == 2)
            error +=
                "; to play without a window run: kelvarro --headless --autoplay --levels 3 "
                "(make run ARGS=\"--headless --autoplay --levels 3\")";
        std::fprintf(stderr, "kelvarro: %s\n", error.c_str());
        return code;
    }
    platform::sdl::FramePacer pacer;
    // Needs the open window, whose vsync and refresh rate it reads.
    pacer.Configure(session.Window().HasVsync(), session.Window().RefreshRate());
    while (session.Frame())
        if (!options.fixedStep) pacer.Pace(engine::Application::TargetFrameRate());
    return session.Finish();
}

}  // namespace Kelvarro
