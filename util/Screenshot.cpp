/*
 * Polls the capture key each frame and, on a press, builds a file path from the folder and the
 * current game time for the engine to write.
 */
#include "util/Screenshot.h"

#include "engine/NumberText.h"
#include "engine/ScreenCapture.h"
#include "engine/Time.h"

std::string Screenshot::TimeText(float seconds) {
    std::string text = engine::ShortestText(seconds);
    for (char& c : text)
        if (c == 'e') c = 'E';
    return text;
}

std::string Screenshot::PicturePath() const {
    // Presses at the same game time give the same path; an empty FolderPath leaves a leading
    // slash.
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
