#pragma once
// Saving the screen as a picture. The window backend installs a capturer that writes the last
// rendered frame as a PNG; without one (headless) nothing is written and the log says why.
#include <string>

namespace engine {

class ScreenCapturer {
  public:
    virtual ~ScreenCapturer() = default;
    // Writes a PNG of the whole screen to `path`; false when it could not.
    virtual bool CaptureScreenshot(const std::string& path) = 0;
};

namespace ScreenCapture {
// Not owned; null removes it. The window backend installs itself while its window exists.
void SetCapturer(ScreenCapturer* capturer);
ScreenCapturer* Capturer();
// Creates the folder of `path` when needed; false when nothing was written.
bool CaptureScreenshot(const std::string& path);
}  // namespace ScreenCapture

}  // namespace engine
