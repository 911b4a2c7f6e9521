#include "app/FeedbackTraceKeys.h"

#include <memory>

#include "app/Trace.h"
#include "engine/World.h"
#include "feedback/SoundManager.h"
#include "feedback/Utils.h"

namespace Kelvarro {

namespace {

const char* LevelName(VibrationLevel level) {
    switch (level) {
        case VibrationLevel::Flash:
            return "Flash";
        case VibrationLevel::Light:
            return "Light";
        case VibrationLevel::Medium:
            return "Medium";
        case VibrationLevel::Heavy:
            return "Heavy";
    }
    return "";
}

}  // namespace

void AddFeedbackTraceKeys() {
    // The key of the music playing, empty when none.
    Trace::AddKey("music", [] {
        SoundManager* sound = SoundManager::Instance();
        return nlohmann::json(sound ? sound->CurrentMusicKey() : std::string());
    });
    // The strength asked of the device on this frame, null on every other frame. The trace
    // reads every key once a frame, so a change of the count is this frame's request.
    auto seen = std::make_shared<int>(0);
    Trace::AddKey("vibrated", [seen] {
        // Read without creating the utilities: the trace only watches.
        Utils* device = engine::World::Current().FindObjectOfType<Utils>();
        if (!device || device->VibrationsAsked() == *seen) return nlohmann::json();
        *seen = device->VibrationsAsked();
        return nlohmann::json(LevelName(device->LastVibration()));
    });
}

}  // namespace Kelvarro
