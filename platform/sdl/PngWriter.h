#pragma once
// PNG files of rendered frames.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::sdl {

// RGBA8 pixels, rows from the top. False when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace platform::sdl
