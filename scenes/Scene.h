#pragma once
// The screens the scene manager holds. Every AnimateIn ends in exactly one OnSceneAnimatedIn,
// every AnimateOut in exactly one OnSceneAnimatedOut naming the screen.
#include <any>

#include "engine/Component.h"
#include "scenes/SceneID.h"

namespace Kelvarro {

// The root of a screen held by the scene manager: a full screen (Scene) or a popup (Popup.h).
class SceneBase : public engine::Component {
  public:
    bool aliveAfterClose = false;

    bool AliveAfterClose() const { return aliveAfterClose; }
    SceneID ID() const { return _id; }
    void SetID(SceneID id) { _id = id; }

    virtual void Init(const std::any& /*data*/) {}
    virtual void OnBackButtonPressed() {}
    virtual void AnimateIn();
    virtual void AnimateOut();

  private:
    SceneID _id = SceneID::END;
};

// A full screen; its transitions end within the call unless a subclass overrides them.
class Scene : public SceneBase {};

}  // namespace Kelvarro
