/*
 * Draws and measures text with SDL_ttf and keeps the results, keyed by text, size, weight and, for
 * pictures, wrap width. Get and Measure both take their font from Font, which opens each size and
 * weight once. Each use stamps an entry with _frame; EndFrame advances that counter and drops
 * entries left unused too long. Init has to come first, as it starts the library and sets the font
 * paths.
 */
#include "platform/sdl/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace platform::sdl {

namespace {
constexpr int64_t ForgetAfterFrames = 300;
constexpr int MinPixelSize = 4, MaxPixelSize = 400;
}  // namespace

// KELVARRO_FONT applies to the regular weight and is returned without checking that the file
// exists. The result is empty when nothing is found.
std::string FindFont(bool bold) {
    if (const char* env = std::getenv("KELVARRO_FONT"); env && *env && !bold) return env;
    const char* name = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    for (const char* dir : {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/dejavu/",
                            "/usr/share/fonts/TTF/", "/usr/local/share/fonts/"}) {
        std::string path = std::string(dir) + name;
        std::error_code ec;
        // With the error_code overload, a directory that cannot be read counts as a miss instead
        // of throwing.
        if (std::filesystem::exists(path, ec)) return path;
    }
    return {};
}

TextCache::~TextCache() {
    Shutdown();
}

bool TextCache::Init(std::string* error) {
    if (!_started) {
        if (TTF_Init() != 0) {
            if (error) *error = std::string("SDL_ttf: ") + TTF_GetError();
            return false;
        }
        _started = true;
    }
    _regularPath = FindFont(false);
    _boldPath = FindFont(true);
    // Either weight stands in for the other, so bold text still draws when only a regular file was
    // found.
    if (_boldPath.empty()) _boldPath = _regularPath;
    if (_regularPath.empty()) _regularPath = _boldPath;
    // Opening one size proves that the file is a usable font; it stays in _fonts for later.
    if (!Font(16, false)) {
        if (error) *error = "no font found: install fonts-dejavu-core or set KELVARRO_FONT";
        return false;
    }
    return true;
}

void TextCache::Shutdown() {
    _images.clear();
    _sizes.clear();
    // Fonts have to be closed while SDL_ttf is still running, so this comes before TTF_Quit. A
    // repeated call, as from the destructor, finds empty maps and _started false.
    for (auto& [key, font] : _fonts)
        if (font) TTF_CloseFont(font);
    _fonts.clear();
    if (_started) TTF_Quit();
    _started = false;
}

TTF_Font* TextCache::Font(int pixelSize, bool bold) {
    pixelSize = std::clamp(pixelSize, MinPixelSize, MaxPixelSize);
    auto key = std::make_pair(pixelSize, bold);
    if (auto it = _fonts.find(key); it != _fonts.end()) return it->second;
    const std::string& path = bold ? _boldPath : _regularPath;
    TTF_Font* font = path.empty() ? nullptr : TTF_OpenFont(path.c_str(), pixelSize);
    if (font) TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    // A failed open is stored as null too, so it is not retried until Shutdown clears the map.
    _fonts[key] = font;
    return font;
}

bool TextCache::Measure(std::string_view text, int pixelSize, bool bold, int* width, int* height) {
    // The key's own string also serves SDL_ttf, which needs a terminating zero that a string_view
    // does not promise.
    auto key = std::make_tuple(std::string(text), pixelSize, bold);
    auto it = _sizes.find(key);
    if (it == _sizes.end()) {
        Measured size;
        if (TTF_Font* font = Font(pixelSize, bold))
            size.ok = TTF_SizeUTF8(font, std::get<0>(key).c_str(), &size.width, &size.height) == 0;
        // A failure is remembered as 0 by 0 with ok false, and later calls return the same.
        if (!size.ok) size.width = size.height = 0;
        it = _sizes.emplace(std::move(key), size).first;
    }
    it->second.lastUsed = _frame;
    *width = it->second.width;
    *height = it->second.height;
    return it->second.ok;
}

// The cache owns the picture. Callers should ask again each frame rather than keep the pointer,
// since EndFrame may delete an entry that is no longer requested.
const TextImage* TextCache::Get(std::string_view text, int pixelSize, bool bold, int wrapWidth) {
    if (text.empty()) return nullptr;
    pixelSize = std::clamp(pixelSize, MinPixelSize, MaxPixelSize);
    // Negative widths become 0 and so share the entry of unwrapped text.
    wrapWidth = std::max(wrapWidth, 0);
    auto key = std::make_tuple(std::string(text), pixelSize, bold, wrapWidth);
    if (auto it = _images.find(key); it != _images.end()) {
        it->second->lastUsed = _frame;
        return it->second.get();
    }
    TTF_Font* font = Font(pixelSize, bold);
    if (!font) return nullptr;
    const std::string& s = std::get<0>(key);
    SDL_Color white{255, 255, 255, 255};
    SDL_Surface* surface = nullptr;
    if (wrapWidth > 0) {
        TTF_SetFontWrappedAlign(font, TTF_WRAPPED_ALIGN_CENTER);
        surface =
            TTF_RenderUTF8_Blended_Wrapped(font, s.c_str(), white, static_cast<Uint32>(wrapWidth));
    } else {
        surface = TTF_RenderUTF8_Blended(font, s.c_str(), white);
    }
    if (!surface) return nullptr;
    // RGBA32 means the bytes R, G, B, A in that order on any machine, which the four-byte copy
    // below relies on.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    if (!rgba) return nullptr;
    auto image = std::make_unique<TextImage>();
    image->width = rgba->w;
    image->height = rgba->h;
    image->lastUsed = _frame;
    // Rows may be padded; the texture wants them packed.
    std::vector<uint8_t> packed(static_cast<size_t>(rgba->w) * rgba->h * 4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y)
        std::copy_n(
            static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
            static_cast<size_t>(rgba->w) * 4, packed.data() + static_cast<size_t>(y) * rgba->w * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    image->texture.Create(image->width, image->height, packed.data());
    // Taken before the move; the picture stays at the same address when its unique_ptr goes into
    // the map.
    auto* raw = image.get();
    _images.emplace(std::move(key), std::move(image));
    return raw;
}

void TextCache::EndFrame() {
    ++_frame;
    // An entry last used in frame 100 survives frame 400 and goes in frame 401, when the
    // difference reaches 301.
    std::erase_if(_sizes, [this](const auto& entry) {
        return _frame - entry.second.lastUsed > ForgetAfterFrames;
    });
    for (auto it = _images.begin(); it != _images.end();) {
        if (_frame - it->second->lastUsed > ForgetAfterFrames)
            it = _images.erase(it);
        else
            ++it;
    }
}

}  // namespace platform::sdl
