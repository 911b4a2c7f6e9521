#pragma once
// Text drawn by SDL2_ttf with DejaVu Sans into textures, white on clear, so one picture serves
// every colour. Pictures are kept while they are used and dropped after a while unseen.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/sdl/GlResources.h"

typedef struct _TTF_Font TTF_Font;

namespace platform::sdl {

struct TextImage {
    Texture texture;
    int width = 0, height = 0;
    int64_t lastUsed = 0;
};

class TextCache {
  public:
    TextCache() = default;
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // Starts SDL_ttf and finds the fonts; false with a reason when no font can be opened.
    bool Init(std::string* error);
    void Shutdown();

    // The picture of `text` at `pixelSize`; lines longer than `wrapWidth` pixels (0: never)
    // break at spaces and are centred. Null for empty text.
    const TextImage* Get(std::string_view text, int pixelSize, bool bold, int wrapWidth = 0);
    // Width and height in pixels of one line of text.
    bool Measure(std::string_view text, int pixelSize, bool bold, int* width, int* height);
    // Ends a frame: forgets pictures not used for a few seconds.
    void EndFrame();
    size_t Size() const { return _images.size(); }

  private:
    TTF_Font* Font(int pixelSize, bool bold);

    std::string _regularPath, _boldPath;
    std::map<std::pair<int, bool>, TTF_Font*> _fonts;
    std::map<std::tuple<std::string, int, bool, int>, std::unique_ptr<TextImage>> _images;
    // Sizes of lines measured, kept like the pictures: every label is measured every frame.
    struct Measured {
        int width = 0, height = 0;
        bool ok = false;
        int64_t lastUsed = 0;
    };
    std::map<std::tuple<std::string, int, bool>, Measured, std::less<>> _sizes;
    int64_t _frame = 0;
    bool _started = false;
};

// The font files the game uses: DejaVu Sans, or KELVARRO_FONT when set.
std::string FindFont(bool bold);

}  // namespace platform::sdl
