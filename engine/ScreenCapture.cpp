/*
 * Keeps one unowned pointer to the installed capturer and forwards screenshot requests to it;
 * without one, a request logs a warning and returns false.
 */
#include "engine/ScreenCapture.h"

#include <filesystem>

#include "engine/Log.h"

namespace engine::ScreenCapture {

namespace {
ScreenCapturer* g_capturer = nullptr;
}

void SetCapturer(ScreenCapturer* capturer) {
    g_capturer = capturer;
}
ScreenCapturer* Capturer() {
    return g_capturer;
}

bool CaptureScreenshot(const std::string& path) {
    if (!g_capturer) {
        Log::Warning("Screen capture: no renderer in this run, '" + path + "' not written");
        return false;
    }
    std::error_code ec;
    auto folder = std::filesystem::path(path).parent_path();
    // A bare file name has no folder to create. The error code keeps a filesystem error from
    // throwing, and the capturer's own result decides what is returned.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    return g_capturer->CaptureScreenshot(path);
}

}  // namespace engine::ScreenCapture
