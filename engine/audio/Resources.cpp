#include "engine/audio/Resources.h"

#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>

#include "engine/Application.h"
#include "engine/AtomicFile.h"
#include "engine/audio/OggVorbis.h"

namespace engine::Resources {

namespace {

// Reads one clip file; nothing when there is none.
std::optional<std::string> ReadClip(const std::filesystem::path& file, size_t limit) {
    // One read of the whole file: clips load on first use, inside a frame of play.
    const ReadResult read = ReadFileLimited(file.string(), limit);
    switch (read.status) {
        case ReadStatus::Ok:
            return read.content;
        case ReadStatus::Missing:
            return std::nullopt;
        case ReadStatus::Unreadable: {
            // A folder or the like in the clip's place is no clip; a file there is a broken one.
            std::error_code ec;
            if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
            throw std::runtime_error("cannot read " + file.string());
        }
        case ReadStatus::Failed:
            throw std::runtime_error("cannot read " + file.string() + ": " +
                                     DescribeReadError(read));
        case ReadStatus::TooLarge:
            throw std::runtime_error(file.string() + " is larger than a clip can be");
    }
    return std::nullopt;
}

std::span<const uint8_t> Bytes(const std::string& content) {
    return {reinterpret_cast<const uint8_t*>(content.data()), content.size()};
}

}  // namespace

// A clip is a WAV file, or an Ogg Vorbis one (the music, compressed for the browser's download).
AudioClipPtr LoadAudioClip(const std::string& path) {
    const std::filesystem::path base = std::filesystem::path(Application::AssetsPath()) / path;
    const std::filesystem::path wav = base.string() + ".wav";
    if (auto content = ReadClip(wav, MaxWavBytes))
        return DecodeWav(wav.stem().string(), Bytes(*content));
    const std::filesystem::path ogg = base.string() + ".ogg";
    if (auto content = ReadClip(ogg, MaxOggBytes))
        return DecodeOgg(ogg.stem().string(), Bytes(*content));
    return nullptr;
}

}  // namespace engine::Resources
