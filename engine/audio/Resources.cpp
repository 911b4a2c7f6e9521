#include "engine/audio/Resources.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "engine/Application.h"
#include "engine/AtomicFile.h"

namespace engine::Resources {

AudioClipPtr LoadAudioClip(const std::string& path) {
    std::filesystem::path file = std::filesystem::path(Application::AssetsPath()) / (path + ".wav");
    // One read of the whole file: clips load on first use, inside a frame of play.
    const ReadResult read = ReadFileLimited(file.string(), MaxWavBytes);
    switch (read.status) {
        case ReadStatus::Ok:
            break;
        case ReadStatus::Missing:
            return nullptr;
        case ReadStatus::Unreadable: {
            // A folder or the like in the clip's place is no clip; a file there is a broken one.
            std::error_code ec;
            if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
            throw std::runtime_error("cannot read " + file.string());
        }
        case ReadStatus::Failed:
            throw std::runtime_error("cannot read " + file.string() + ": " +
                                     DescribeReadError(read));
        case ReadStatus::TooLarge:
            throw std::runtime_error(file.string() + " is larger than a clip can be");
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(read.content.data());
    return DecodeWav(file.stem().string(), {bytes, read.content.size()});
}

}  // namespace engine::Resources
