#include "platform/sdl/SdlWindow.h"

#include <SDL.h>

#include <algorithm>

#include "platform/sdl/Gl.h"

namespace platform::sdl {

Viewport PortraitViewport(int drawableWidth, int drawableHeight) {
    if (drawableWidth <= 0 || drawableHeight <= 0) return {};
    // Integer arithmetic keeps the rectangle stable while a window is dragged.
    const long long tallest = static_cast<long long>(drawableHeight) * 9 / 16;
    if (drawableWidth <= tallest) return {0, 0, drawableWidth, drawableHeight};
    const int width = std::max(static_cast<int>(tallest), 1);
    return {(drawableWidth - width) / 2, 0, width, drawableHeight};
}

SdlWindow::~SdlWindow() {
    Close();
}

bool SdlWindow::Open(const WindowOptions& options, std::string* error) {
    Close();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // The window only receives the finished picture (RenderSystem draws into a target of its
    // own, with its depth buffer): an opaque framebuffer without depth. A browser composites a
    // canvas with alpha by blending every pixel of it, which cost half the frames at a phone's
    // pixel ratio.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
    _window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         std::max(options.width, 1), std::max(options.height, 1), flags);
    if (!_window) {
        if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(_window, 90, 160);
    _context = SDL_GL_CreateContext(_window);
    if (!_context) {
        if (error)
            *error = std::string("cannot create an OpenGL ES 3.0 context: ") + SDL_GetError();
        Close();
        return false;
    }
    SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(_context));
    // Adaptive vsync first (a late frame tears rather than waits a whole refresh), then plain.
    _vsync = false;
    if (options.vsync) _vsync = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    if (!_vsync) SDL_GL_SetSwapInterval(0);
    return true;
}

void SdlWindow::MakeCurrent() {
    if (_window && _context) SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(_context));
}

void SdlWindow::Close() {
    // The context goes before the window it was made for, and nulling both pointers makes a second
    // Close do nothing.
    if (_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    _context = nullptr;
    if (_window) SDL_DestroyWindow(_window);
    _window = nullptr;
}

void SdlWindow::DrawableSize(int* width, int* height) const {
    *width = *height = 0;
    if (_window) SDL_GL_GetDrawableSize(_window, width, height);
}

void SdlWindow::WindowSize(int* width, int* height) const {
    *width = *height = 0;
    if (_window) SDL_GetWindowSize(_window, width, height);
}

Viewport SdlWindow::GameViewport() const {
    int w, h;
    DrawableSize(&w, &h);
    return PortraitViewport(w, h);
}

int SdlWindow::RefreshRate() const {
    if (!_window) return 0;
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(_window);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return mode.refresh_rate;
}

void SdlWindow::Swap() {
    if (_window) SDL_GL_SwapWindow(_window);
}

}  // namespace platform::sdl
