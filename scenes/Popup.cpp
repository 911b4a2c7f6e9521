/*
 * Runs a popup's two transitions and, for a pausing popup, the pause flags around them. A
 * transition starts in AnimateIn or AnimateOut, goes through the popup's animation when it has
 * one, and ends in a report to the scene manager, whose current action waits for it. OnShown comes
 * before the in report, so a pausing popup stops game time once its pop-in has ended and releases
 * it before its out transition starts.
 */
#include "scenes/Popup.h"

#include <algorithm>

#include "engine/GamePause.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/tween/Tweens.h"
#include "scenes/SceneManager.h"

namespace Kelvarro {

void Popup::AnimateIn() {
    if (animation) {
        animation->AnimateIn();
    } else {
        OnShown();
        SceneBase::AnimateIn();
    }
}

void Popup::AnimateOut() {
    if (animation)
        animation->AnimateOut();
    else
        SceneBase::AnimateOut();
}

// ---- PausingPopup ----

namespace {
// Does nothing without a world or while it shuts down, since OnDisable can lead here during
// teardown.
void SetPause(engine::PauseReason reason, bool on) {
    engine::World* world = engine::World::CurrentOrNull();
    if (world && !world->IsShuttingDown()) engine::GamePause::Of(*world).Set(reason, on);
}
}  // namespace

void PausingPopup::Init(const std::any&) {
    _closing = false;
    SetPause(engine::PauseReason::Popup, true);
}

// A popup asked to close during its pop-in already has _closing set, so the end of that pop-in
// does not hold game time.
void PausingPopup::OnShown() {
    // Only now: the pop-in and the shield's fade run on game time.
    if (!_closing) SetPause(engine::PauseReason::Menu, true);
}

void PausingPopup::AnimateOut() {
    // Game time has to run again first, or an out transition that runs on it would not advance.
    Resume();
    Popup::AnimateOut();
}

void PausingPopup::Close() {
    // A second request in the queue would close the popup beneath this one.
    if (_closing) return;
    _closing = true;
    if (SceneManager* manager = SceneManager::Instance()) manager->ClosePopup();
}

void PausingPopup::Resume() {
    SetPause(engine::PauseReason::Menu, false);
    SetPause(engine::PauseReason::Popup, false);
}

// ---- PopupAnimation ----

void PopupAnimation::AnimateIn() {
    ReportIn();
}

void PopupAnimation::AnimateOut() {
    ReportOut();
}

void PopupAnimation::ReportIn() {
    if (Popup* shown = popup.Get()) shown->OnShown();
    if (auto* manager = SceneManager::Instance()) manager->OnSceneAnimatedIn(popup.Get());
}

void PopupAnimation::ReportOut() {
    if (auto* manager = SceneManager::Instance()) manager->OnSceneAnimatedOut(popup.Get());
}

// ---- PopupPoppingAnimation ----

void PopupPoppingAnimation::AnimateIn() {
    GetTransform().SetLocalScale({0, 0, 0});
    engine::Ref<PopupPoppingAnimation> self = this;
    engine::Tweens::Scale(GetTransform(), 1.0f, duration)
        ->SetEase(engine::Ease::OutBack)
        ->OnComplete([self] {
            if (self) self->ReportIn();
        });
}

void PopupPoppingAnimation::AnimateOut() {
    GetTransform().SetLocalScale({1, 1, 1});
    engine::Ref<PopupPoppingAnimation> self = this;
    engine::Tweens::Scale(GetTransform(), 0.0f, duration)
        ->SetEase(engine::Ease::InBack)
        ->OnComplete([self] {
            if (self) self->ReportOut();
        });
}

// ---- PopupFlyingAnimation ----

void PopupFlyingAnimation::AnimateIn() {
    if (!target || duration <= 0) {
        ReportIn();
        return;
    }
    GetTransform().SetLocalPosition({from.x, from.y, 0});
    time = 0;
    direction = 1;
    targetTime = duration;
    SetEnabled(true);
}

void PopupFlyingAnimation::AnimateOut() {
    if (!target || duration <= 0) {
        ReportOut();
        return;
    }
    GetTransform().SetLocalPosition({to.x, to.y, 0});
    time = duration;
    direction = -1;
    targetTime = 0;
    SetEnabled(true);
}

void PopupFlyingAnimation::Update() {
    time += engine::Time::SmoothDeltaTime() * direction;
    // Multiplying by direction lets one test serve both ways: with duration 0.5, flying in ends
    // once time passes 0.5, and flying out once time drops below 0.
    bool ended = direction * time > targetTime;
    if (ended) time = targetTime;
    float ratio = duration > 0 ? time / duration : 0;
    // With duration 0.5 and time 0.25 the ratio is 0.5 and k is 0.25, which puts target three
    // quarters of the way to `to`.
    float k = std::clamp((1 - ratio) * (1 - ratio), 0.0f, 1.0f);
    if (target) {
        // The ends are placed exactly, not through the blend.
        engine::Vector2 p = k == 1 ? from : k == 0 ? to : to + (from - to) * k;
        target->GetTransform().SetLocalPosition({p.x, p.y, 0});
    }
    if (!ended) return;
    // Disabled before reporting: the report may start the next flight at once.
    bool flewIn = direction > 0;
    SetEnabled(false);
    if (flewIn)
        ReportIn();
    else
        ReportOut();
}

}  // namespace Kelvarro
