#include "engine/audio/Resources.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/Application.h"

namespace engine::Resources {

AudioClipPtr LoadAudioClip(const std::string& path) {
    std::filesystem::path file = std::filesystem::path(Application::AssetsPath()) / (path + ".wav");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + file.string());
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    return DecodeWav(file.stem().string(), bytes);
}

}  // namespace engine::Resources
