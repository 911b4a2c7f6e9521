#pragma once
// A developer aid: saves a PNG of the screen when `captureKey` goes down, named after the game
// time, into `FolderPath`.
#include <string>

#include "engine/Component.h"
#include "engine/ComponentCopy.h"
#include "engine/Input.h"

class Screenshot : public engine::Component, public engine::CopiesMembers<Screenshot> {
  public:
    std::string FolderPath;
    engine::KeyCode captureKey = engine::KeyCode::Space;
    auto DeclaredMembers() { return std::tie(FolderPath, captureKey); }

    void Update() override;
    std::unique_ptr<engine::Component> Clone() const override;

    // FolderPath + "/" + the game time as text + ".png".
    std::string PicturePath() const;
    // A float as its shortest round-trip text ("12.5", "0", "1E-05").
    static std::string TimeText(float seconds);
};
