#include "util/Screenshot.h"

#include <charconv>

#include "engine/ScreenCapture.h"
#include "engine/Time.h"

std::string Screenshot::TimeText(float seconds) {
    char buf[32];
    auto result = std::to_chars(buf, buf + sizeof buf, seconds);
    std::string text(buf, result.ptr);
    for (char& c : text)
        if (c == 'e') c = 'E';
    return text;
}

std::string Screenshot::PicturePath() const {
    return FolderPath + "/" + TimeText(engine::Time::GetTime()) + ".png";
}

void Screenshot::Update() {
    if (!engine::Input::GetKeyDown(captureKey)) return;
    // A picture that cannot be written is not the game's concern; the capture logs why.
    engine::ScreenCapture::CaptureScreenshot(PicturePath());
}

std::unique_ptr<engine::Component> Screenshot::Clone() const {
    auto copy = std::make_unique<Screenshot>();
    copy->FolderPath = FolderPath;
    copy->captureKey = captureKey;
    return copy;
}
