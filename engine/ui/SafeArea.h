#pragma once
// Keeping controls and pictures inside the safe area (UiSystem::SafeArea): the screen less a
// phone's notch and gesture bar and less an advertising banner's strip.
//
//     GameObject* safe = GameObject::Create("SafeArea", &canvas->GetTransform());
//     safe->AddComponent<SafeArea>();           // children anchor to the safe area
//     camera->AddComponent<SafeAreaCamera>();   // the drawing camera's picture fits it too
#include <memory>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class UiSystem;

// Lays its element out inside the safe area, clipped to its parent's rectangle, instead of
// the parent's rectangle; its own anchors and offsets then apply within that. Put it on a
// child of a full-screen canvas and hang the controls under it.
class SafeArea : public Component {
  public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<SafeArea>(); }
};

// Keeps the picture of the orthographic camera on its object inside the safe area: the authored
// `orthographicSize` world units above and below the middle of the safe area rather than of
// the screen, the whole picture moved and scaled with it. With a `fitAspect`, a safe area
// narrower than that keeps the picture's width instead (the camera's own `fitAspect`, which
// would widen it a second time, stays 0). A press is converted through the same camera, so it
// lands where the picture shows. With no insets and a screen no narrower than `fitAspect` the
// camera is as authored.
class SafeAreaCamera : public Component {
  public:
    // The narrowest safe area (width over height) that shows the authored height; 0: none.
    float fitAspect = 0;

    // Remembers the authored size and place.
    void Awake() override;
    void Start() override { Fit(); }
    void LateUpdate() override { Fit(); }
    // Sets the camera for the safe area as it is now.
    void Fit();

    std::unique_ptr<Component> Clone() const override;

  private:
    UiSystem* _ui = nullptr;  // the world's, which outlives its components
    float _size = 0;
    Vector3 _position;
    bool _known = false;
    // What the last fit was for; most frames nothing changes and nothing is done.
    float _fittedFor[6] = {-1, -1, -1, -1, -1, -1};
};

}  // namespace engine
