#pragma once
// Loading of built-in assets by path under the assets folder (Application::AssetsPath()).
// Paths name the asset without its file extension, as in "Sounds/slash01".
#include <string>

#include "engine/audio/AudioClip.h"

namespace engine::Resources {

// The clip at `path` + ".wav", named after the file; null when no such file exists.
// Throws std::runtime_error when a file exists but cannot be read or decoded.
AudioClipPtr LoadAudioClip(const std::string& path);

}  // namespace engine::Resources
