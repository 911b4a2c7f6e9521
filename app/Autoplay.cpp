#include "app/Autoplay.h"

#include <cmath>

#include "battle/Gameplay.h"
#include "core/LevelAnnouncer.h"
#include "engine/GameObject.h"
#include "engine/GamePause.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"

namespace Kelvarro {

namespace {

// The stroke the built-in player draws: a loop around the drawing area's middle, one point a
// frame, in world units.
constexpr int StrokePoints = 24;
// Dividing by StrokePoints - 1 closes the loop: point 0 has a = 0 and point 23 has a = 2 pi, and
// both give (0, 0.8).
engine::Vector2 StrokePoint(int i) {
    float a = 2 * engine::Pi * static_cast<float>(i) / (StrokePoints - 1);
    return {1.2f * std::sin(a), 1.6f * std::sin(2 * a) * 0.5f + 0.8f * std::cos(a)};
}

// Accepts null, so callers can pass a button reference that is not set.
bool Usable(engine::Button* button) {
    return button && button->GetGameObject().ActiveInHierarchy() && button->IsActiveAndEnabled() &&
           button->IsInteractable();
}

}  // namespace

// Without a level limit Finished stays false. A null `out` prints nothing, but the lines are still
// kept in _lines.
Autoplay::Autoplay(std::optional<int> levels, std::FILE* out) : _levels(levels), _out(out) {}

void Autoplay::Listen(engine::World& world) {
    // The ear joins the world it plays in: a new world (a new game in the same process) is
    // listened to afresh.
    if (engine::Ref<const engine::Object>(&_ear)) return;
    world.Track(_ear);
    LevelAnnouncer::Listen(_ear, [this](const LevelNews& news) { Hear(news); });
    // A player that joins a level under way plays it from where it is.
    Gameplay* gameplay = Gameplay::Instance();
    if (!gameplay || !gameplay->HasStarted()) return;
    if (gameplay->m_Played) {
        _started = gameplay->InstanceId();
    } else {
        // Its result is up already: not a level this player played, so no line for it; the
        // player goes on to the next.
        _gameplay = gameplay;
        _phase = Phase::Result;
    }
}

void Autoplay::Hear(const LevelNews& news) {
    switch (news.moment) {
        case LevelMoment::Start:
            _started = news.battle;
            break;
        case LevelMoment::Fight:
            if (_gameplay && _gameplay->InstanceId() == news.battle) _fighting = true;
            break;
        case LevelMoment::End:
            if (_gameplay && _gameplay->InstanceId() == news.battle) _ended = news.won;
            break;
    }
}

void Autoplay::StartLevel(Gameplay& gameplay) {
    _gameplay = &gameplay;
    _phase = Phase::Drawing;
    _levelFrames = 0;
    _strokeStep = -1;
    _fighting = false;
    _ended.reset();
}

bool Autoplay::Press(engine::World& world, engine::Button* button) {
    if (!Usable(button)) return false;
    engine::UiRect rect = engine::UiSystem::Of(world).ScreenRect(world, button->GetGameObject());
    // A button without area cannot be hit. False leaves the caller's phase as it is, so the press
    // is tried again on a later frame.
    if (rect.Width() <= 0 || rect.Height() <= 0) return false;
    engine::Vector2 at = rect.Center();
    // Only the Down goes out here. The position is stored so that the Up lands on the same point
    // even if the button moves in between.
    world.GetInput().PushFinger(engine::FingerPhase::Down, at);
    _releasePending = true;
    _releaseAt = at;
    return true;
}

// One event a call: step 0 is the Down, steps 1 to 23 are Moves, and step 24 is the Up, so a
// stroke takes 25 frames.
void Autoplay::Draw(engine::World& world, Gameplay& gameplay) {
    engine::Camera* camera = gameplay.m_Camera.Get();
    if (!camera) {
        // Marks the stroke as done, so that BeforeFrame goes on to the fight button instead of
        // waiting for a camera.
        _strokeStep = StrokePoints;
        return;
    }
    ++_strokeStep;
    if (_strokeStep > StrokePoints) return;
    // Step 24 has no point of its own; the clamp lifts the finger where point 23 left it.
    engine::Vector3 screen = camera->WorldToScreenPoint(
        engine::Vector3(StrokePoint(std::min(_strokeStep, StrokePoints - 1))));
    engine::Vector2 at{screen.x, screen.y};
    if (_strokeStep == 0)
        world.GetInput().PushFinger(engine::FingerPhase::Down, at);
    else if (_strokeStep < StrokePoints)
        world.GetInput().PushFinger(engine::FingerPhase::Move, at);
    else
        world.GetInput().PushFinger(engine::FingerPhase::Up, at);
}

void Autoplay::BeforeFrame(engine::World& world, int64_t /*frame*/) {
    Listen(world);
    if (_releasePending) {
        // One finger: a press is let go on the next frame, which makes it a click.
        world.GetInput().PushFinger(engine::FingerPhase::Up, _releaseAt);
        _releasePending = false;
        return;
    }
    // An advertisement over the game takes every press. The player waits for it, and after a
    // while (longer than any advertisement takes to close itself) presses back, which closes it
    // once it may be closed.
    if (auto* pause = world.FindSystem<engine::GamePause>();
        pause && pause->Has(engine::PauseReason::Advertisement)) {
        float now = world.GetTime().realtimeSinceStartup;
        if (!_adSince) _adSince = now;
        if (now - *_adSince >= 8 && ++_adBackFrames % 30 == 0) {
            world.GetInput().Push(
                {engine::InputEvent::Kind::KeyDown, {}, 0, engine::KeyCode::Escape});
            world.GetInput().Push(
                {engine::InputEvent::Kind::KeyUp, {}, 0, engine::KeyCode::Escape});
        }
        return;
    }
    _adSince.reset();
    Gameplay* gameplay = Gameplay::Instance();
    // A level that has started is taken up before the first frame the player can act in.
    if (gameplay && _started == gameplay->InstanceId()) {
        _started.reset();
        StartLevel(*gameplay);
    }
    if (!gameplay || gameplay != _gameplay.Get()) return;

    switch (_phase) {
        case Phase::Waiting:
            break;
        case Phase::Drawing:
            if (_strokeStep < StrokePoints) {
                Draw(world, *gameplay);
            } else if (Press(world, gameplay->fightButton.Get())) {
                _phase = Phase::Fighting;
                _fightWait = 0;
            }
            break;
        case Phase::Fighting:
            // A fight press that an advertisement cancelled leaves the button there: again.
            if (Usable(gameplay->fightButton.Get()) && ++_fightWait > 30) {
                _fightWait = 0;
                Press(world, gameplay->fightButton.Get());
                break;
            }
            if (!_fighting || _ended) break;
            if (!Press(world, gameplay->attackButton.Get()))
                Press(world, gameplay->throwButton.Get());
            break;
        case Phase::Result:
            if (Finished()) break;
            if (Press(world, gameplay->nextButton.Get()) ||
                Press(world, gameplay->replayButton.Get()))
                _phase = Phase::Waiting;
            break;
    }
}

void Autoplay::AfterFrame(engine::World& /*world*/, int64_t /*frame*/) {
    Gameplay* gameplay = _gameplay.Get();
    if (!gameplay || gameplay != Gameplay::Instance()) return;
    if (_phase != Phase::Drawing && _phase != Phase::Fighting) return;
    ++_levelFrames;
    if (!_ended) return;
    const bool won = *_ended;
    ++_finished;
    std::string line = "level " + std::to_string(_finished) + ": " + (won ? "win" : "loss") +
                       " after " + std::to_string(_levelFrames) + " frames";
    _lines.push_back(line);
    if (_out) {
        std::fprintf(_out, "%s\n", line.c_str());
        std::fflush(_out);
    }
    _phase = Phase::Result;
}

}  // namespace Kelvarro
