#pragma once
// A dialog over the scenes, one that holds the play beneath it, and the animations that bring a
// dialog in and take it out.
#include <any>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "scenes/Scene.h"

namespace Kelvarro {

class PopupAnimation;

// A dialog shown over the scenes; its transitions are its animation's, when it has one, and
// otherwise end within the call. A popup draws above the popup shield when it carries a canvas
// at a higher sorting order (content/Overlays.h lists the orders).
class Popup : public SceneBase {
  public:
    engine::Ref<PopupAnimation> animation;

    void AnimateIn() override;
    void AnimateOut() override;
    // The in transition has ended and the popup is fully on screen, just before the manager
    // hears of it.
    virtual void OnShown() {}
};

// A popup that holds the play beneath it: while it is up the game takes no pointer presses,
// and once it has popped in the play stands still (game time is held), so a duel waits for the
// player; both end as its close begins. Its own transitions and the shield's fade run on game
// time as every popup's do. The back key closes it.
class PausingPopup : public Popup {
  public:
    void Init(const std::any& data) override;
    void OnBackButtonPressed() override { Close(); }
    void OnShown() override;
    void AnimateOut() override;
    // Asks the scene manager to close it, once however often it is asked.
    void Close();
    bool Closing() const { return _closing; }

    // A popup put away or destroyed never leaves the game paused.
    void OnDisable() override { Resume(); }

  private:
    void Resume();
    bool _closing = false;
};

// The in and out transitions of a popup. Every AnimateIn ends in one report of the in
// transition to the scene manager, every AnimateOut in one report of the out transition
// naming `popup`; the base reports both at once.
class PopupAnimation : public engine::Component {
  public:
    engine::Ref<Popup> popup;  // the popup whose animation this is

    virtual void AnimateIn();
    virtual void AnimateOut();

  protected:
    void ReportIn();
    void ReportOut();
};

// Pops the popup up from nothing with an overshoot, and shrinks it away with a small swell
// first. Each call starts a new scale tween; none is kept or killed.
class PopupPoppingAnimation : public PopupAnimation {
  public:
    float duration = 0.3f;  // fixed, not authored

    void AnimateIn() override;
    void AnimateOut() override;
};

// Flies `target` between two local positions: in from `from` to `to`, out the other way.
// Flying in it starts fast and slows into `to`; flying out it leaves `to` slowly and speeds
// into `from`. It steps on the smoothed frame time while enabled; a flight enables it and its
// end disables it, after putting `target` exactly on the end point and reporting.
class PopupFlyingAnimation : public PopupAnimation {
  public:
    engine::Ref<engine::GameObject> target;  // the node that flies
    engine::Vector2 from;                    // local position when fully out
    engine::Vector2 to;                      // local position when fully in
    float duration = 0.5f;

    float time = 0;        // 0 at `from` .. `duration` at `to`
    float direction = 0;   // +1 flying in, -1 flying out, 0 before the first flight
    float targetTime = 0;  // where the current flight ends

    void AnimateIn() override;
    void AnimateOut() override;
    void Update() override;
};

}  // namespace Kelvarro
