#include "engine/audio/Resources.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/Application.h"

namespace engine::Resources {

AudioClipPtr LoadAudioClip(const std::string& path) {
    std::filesystem::path file = std::filesystem::path(Application::AssetsPath()) / (path + ".wav");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("cannot open " + file.string());
    // One read of the whole file: clips load on first use, inside a frame of play.
    const std::streamoff size = in.tellg();
    if (size < 0) throw std::runtime_error("cannot read " + file.string());
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        throw std::runtime_error("cannot read " + file.string());
    return DecodeWav(file.stem().string(), bytes);
}

}  // namespace engine::Resources
