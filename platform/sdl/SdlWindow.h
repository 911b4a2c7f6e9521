#pragma once
// The game's window and its OpenGL ES 3.0 context. The game is portrait: it fills a window as
// tall as 9:16 or taller edge to edge (a phone upright, 9:16 to 9:21 and beyond), and keeps to
// the 9:16 middle of a wider one, with bars at the sides.
#include <string>

struct SDL_Window;

namespace platform::sdl {

struct WindowOptions {
    int width = 540;
    int height = 960;
    bool fullscreen = false;
    bool vsync = true;
    bool hidden = false;  // tests and benchmarks render without showing anything
    std::string title = "Kelvarro";
};

// The part of the drawable, in pixels, where the game's picture goes (origin bottom-left, as GL
// counts). The game sees only this rectangle: the screen size and the pointer are relative to it.
struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Viewport&) const = default;
};

// Where the game's picture goes in a drawable of the given size: all of it when the drawable is
// at least as tall as 9:16, else the largest 9:16 rectangle in its middle.
Viewport PortraitViewport(int drawableWidth, int drawableHeight);

class SdlWindow {
  public:
    SdlWindow() = default;
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // SDL's video system must be initialised. False with a reason when the window or its
    // context cannot be made.
    bool Open(const WindowOptions& options, std::string* error);
    void Close();
    bool IsOpen() const { return _window != nullptr; }

    SDL_Window* Handle() const { return _window; }
    void DrawableSize(int* width, int* height) const;
    void WindowSize(int* width, int* height) const;
    Viewport GameViewport() const;
    bool HasVsync() const { return _vsync; }
    int RefreshRate() const;  // of the window's display; 0 when unknown
    void Swap();
    // Makes the window's GL context the current one again (after another window had it).
    void MakeCurrent();

  private:
    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _vsync = false;
};

}  // namespace platform::sdl
