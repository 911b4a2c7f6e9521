/*
 * Runs one windowed game from start to end for a caller that owns the loop. Open brings up video,
 * window, renderer, sound and game in that order, then gives the frame step two callbacks, one for
 * input and one for presenting. Frame drives that step, and the callbacks leave the mapping and
 * the shown frame number behind for the caller to read. Finish ends the run, and the destructor
 * takes down what remains.
 */
#include "app/WindowSession.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/Game.h"
#include "app/ServiceOverlays.h"
#include "engine/ScreenCapture.h"
#include "platform/sdl/RenderSystem.h"
#include "platform/sdl/audio/OpenAlAudio.h"

namespace Kelvarro {

using namespace platform::sdl;

// With a 400-wide window on an 800-wide drawable, a left inset of 60 becomes 120 pixels; a bar of
// 100 already covers most of it, so 20 remain. An inset smaller than its bar gives 0.
engine::ScreenInsets InsetsInViewport(engine::ScreenInsets windowInsets,
                                      const ScreenMapping& mapping) {
    const float sx = static_cast<float>(mapping.drawableWidth) /
                     static_cast<float>(std::max(mapping.windowWidth, 1));
    const float sy = static_cast<float>(mapping.drawableHeight) /
                     static_cast<float>(std::max(mapping.windowHeight, 1));
    const Viewport& v = mapping.viewport;
    // The bars on each edge, in pixels (the viewport counts from the bottom-left).
    const float left = static_cast<float>(v.x), bottom = static_cast<float>(v.y);
    const float right = static_cast<float>(mapping.drawableWidth - v.x - v.width);
    const float top = static_cast<float>(mapping.drawableHeight - v.y - v.height);
    auto beyond = [](float inset, float bar) { return std::max(0.0f, inset - bar); };
    return {beyond(windowInsets.left * sx, left), beyond(windowInsets.bottom * sy, bottom),
            beyond(windowInsets.right * sx, right), beyond(windowInsets.top * sy, top)};
}

WindowSession::WindowSession(const WindowRunOptions& options,
                             std::vector<std::unique_ptr<FrameDriver>>& drivers)
    : _options(options), _drivers(drivers) {}

WindowSession::~WindowSession() {
    // The capturer points into the game's world and the step refers to the game, so both go first.
    // After a failed Open there is no game, and only the renderer and window are closed.
    if (_game) {
        engine::ScreenCapture::SetCapturer(nullptr);
        _step.reset();
        _game.reset();
    }
    _renderer.Shutdown();
    _window.Close();
}

int WindowSession::Open(bool requireDisplay, std::string* error) {
    if (!_video.Start(requireDisplay, error)) return 2;
    WindowOptions windowOptions;
    windowOptions.width = _options.width;
    windowOptions.height = _options.height;
    windowOptions.fullscreen = _options.fullscreen;
    if (!_window.Open(windowOptions, error)) return 1;
    if (!_renderer.Init(error)) {
        *error = "renderer: " + *error;
        return 1;
    }
    UseOpenAlAudio();

    _game = std::make_unique<Game>(_options.fixedStep ? nullptr : &_clock);
    auto owned = std::make_unique<RenderSystem>(_renderer, &_window);
    // Taken before the move below: the world then owns the system, and this pointer is good only
    // while the game lives.
    _render = owned.get();
    _render->SetOverlayPainter(DrawServiceOverlays);
    _game->World().AddSystem(std::move(owned), typeid(RenderSystem));
    engine::ScreenCapture::SetCapturer(_render);

    _step = std::make_unique<FrameStep>(*_game, _drivers, _options);
    _step->SetInput([this](engine::World& w) {
        ScreenMapping mapping = MappingOf(_window);
        // Stored before the pump, so Mapping() is current even on a frame where the input stops
        // the run.
        _mapping = mapping;
        if (!_input.Pump(w, mapping)) return false;
        w.SetScreenSize(mapping.viewport.width, mapping.viewport.height);
        if (_systemInsets)
            engine::UiSystem::Of(w).SetInsets(engine::InsetSource::System,
                                              InsetsInViewport(*_systemInsets, mapping));
        return true;
    });
    _step->SetPresent([this](engine::World&) {
        // A refused picture leaves _frameShown alone, which is how a caller tells a held frame
        // from a shown one.
        if (_mayPresent && !_mayPresent()) return;
        _render->Present();
        _frameShown = _step->Frames();
    });
    return 0;
}

bool WindowSession::Frame() {
    return _step && !_finished && _step->Step();
}

void WindowSession::SetPause(engine::PauseReason reason, bool on) {
    if (_game) engine::GamePause::Of(_game->World()).Set(reason, on);
}

void WindowSession::PresentAgain() {
    if (_render) _render->Present();
}

int WindowSession::Finish() {
    // A repeated call returns 0 whatever the first returned, so the caller must keep the first
    // code.
    if (_finished || !_game) return 0;
    _finished = true;
    int code = 0;
    if (!_options.screenshotPath.empty()) {
        std::error_code ec;
        auto folder = std::filesystem::path(_options.screenshotPath).parent_path();
        // A folder that cannot be made does not throw here; the failed write below reports it.
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
        if (!_render->WriteLastFrame(_options.screenshotPath)) {
            std::fprintf(stderr, "kelvarro: could not write the screenshot %s\n",
                         _options.screenshotPath.c_str());
            code = 1;
        }
    }
    engine::ScreenCapture::SetCapturer(nullptr);
    _game->Quit();
    if (_sync) _sync();
    if (!_step->Report()) code = 1;
    std::fflush(stdout);
    return code;
}

}  // namespace Kelvarro
