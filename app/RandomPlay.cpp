/*
 * Plays with random input and checks the game after each frame. BeforeFrame draws a number from 0
 * to 99 and turns it into at most one action, chosen by whether the finger is down; AfterFrame
 * counts faults, battle roots and the age of the current action, and Violation stores what is
 * wrong for Report. Every random choice comes from the one seeded generator, so an added or moved
 * draw changes the play of every seed.
 */
#include "app/RandomPlay.h"

#include <cstdio>

#include "battle/Gameplay.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"
#include "scenes/SceneManager.h"

namespace Kelvarro {

namespace {
using Kind = engine::InputEvent::Kind;
using engine::FingerPhase;
}  // namespace

engine::Vector2 RandomPlay::RandomPoint(engine::World& world) {
    std::uniform_real_distribution<float> x(0, static_cast<float>(world.ScreenWidth()));
    std::uniform_real_distribution<float> y(0, static_cast<float>(world.ScreenHeight()));
    return {x(_rng), y(_rng)};
}

void RandomPlay::BeforeFrame(engine::World& world, int64_t) {
    std::uniform_int_distribution<int> roll(0, 99);
    int r = roll(_rng);
    if (_down) {
        // Finger down: 0 to 69 drags, 70 to 89 lifts, 90 to 99 holds still. One frame in five
        // lifts, so a press lasts about five frames on average.
        if (r < 70) {
            // Drag: a short step in a random direction, kept on the screen.
            std::normal_distribution<float> step(0, 25);
            _at.x = std::clamp(_at.x + step(_rng), 0.0f, static_cast<float>(world.ScreenWidth()));
            _at.y = std::clamp(_at.y + step(_rng), 0.0f, static_cast<float>(world.ScreenHeight()));
            world.GetInput().PushFinger(FingerPhase::Move, _at);
        } else if (r < 90) {
            world.GetInput().PushFinger(FingerPhase::Up, _at);
            _down = false;
        }
        return;
    }
    // Finger up: 0 to 9 presses anywhere, 10 to 15 presses a button, 16 sends the back key, and
    // the rest leave the frame without input.
    if (r < 10) {
        _at = RandomPoint(world);
        ++_presses;
        world.GetInput().PushFinger(FingerPhase::Down, _at);
        _down = true;
    } else if (r < 16) {
        // Aim at a button half of the time a press goes to the UI.
        auto buttons = world.FindObjectsOfType<engine::Button>();
        if (buttons.empty()) return;
        std::uniform_int_distribution<size_t> pick(0, buttons.size() - 1);
        auto rect =
            engine::UiSystem::Of(world).ScreenRect(world, buttons[pick(_rng)]->GetGameObject());
        _at = rect.Center();
        ++_presses;
        ++_buttonPresses;
        world.GetInput().PushFinger(FingerPhase::Down, _at);
        _down = true;
    } else if (r == 16) {
        ++_backPresses;
        engine::InputEvent down{Kind::KeyDown};
        down.key = engine::KeyCode::Escape;
        world.GetInput().Push(down);
        engine::InputEvent up{Kind::KeyUp};
        up.key = engine::KeyCode::Escape;
        world.GetInput().Push(up);
    }
}

void RandomPlay::AfterFrame(engine::World& world, int64_t frame) {
    ++_framesRun;
    // The boundary keeps the game going, but an exception out of game code is still a fault.
    const uint64_t stopped = engine::ErrorBoundary::Count();
    // The first baseline is the count at construction, so earlier errors are not charged to this
    // run. Several throws in one frame make one violation.
    if (stopped != _errorsStopped) Violation(frame, "game code threw (its error line says what)");
    _errorsStopped = stopped;

    auto roots = world.FindObjectsOfType<Gameplay>();
    size_t live = 0;
    // A root already marked for destruction is not counted, so an old root on its way out beside
    // its successor is no violation.
    for (auto* g : roots)
        if (!g->IsDestroyPending()) ++live;
    if (live > 1) Violation(frame, std::to_string(live) + " live battle roots");
    // Between a reload's destruction and its load there is briefly none.
    _framesWithoutRoot = live == 0 ? _framesWithoutRoot + 1 : 0;
    // Equality rather than at least, so one long stretch without a root is reported once, on its
    // 30th frame.
    if (_framesWithoutRoot == 30) Violation(frame, "no live battle root for 30 frames");

    const SceneManager* manager =
        SceneManager::ShuttingDown() ? nullptr : world.FindObjectOfType<SceneManager>();
    // A serial instead of the action's address tells two actions in a row apart, even if the
    // second reuses the first one's memory.
    uint64_t action = manager && manager->CurrentAction() ? manager->ActionsStarted() : 0;
    double now = world.GetTime().time;
    if (action != _action) {
        _action = action;
        _actionSince = now;
    } else if (action) {
        double held = now - _actionSince;
        if (held > _longestAction) _longestAction = held;
        // True only on the frame that crosses the limit: at 1/60 s a frame, 5.01 s held was 4.99 s
        // a frame ago and is reported; the next frame's 5.03 s is not.
        if (held > MaxActionSeconds && held - world.GetTime().deltaTime <= MaxActionSeconds)
            Violation(frame,
                      "the scene manager waited " + std::to_string(held) + " s on one action");
    }
}

void RandomPlay::Violation(int64_t frame, std::string what) {
    // Keeps the first 20, which are enough to fail the run.
    if (_violations.size() < 20)
        _violations.push_back("frame " + std::to_string(frame) + ": " + what);
}

bool RandomPlay::Report() {
    std::printf(
        "random play: %lld frames, %lld presses (%lld on buttons), %lld back keys, longest "
        "action %.2f s\n",
        static_cast<long long>(_framesRun), static_cast<long long>(_presses),
        static_cast<long long>(_buttonPresses), static_cast<long long>(_backPresses),
        LongestActionSeconds());
    for (auto& v : _violations) std::printf("violation: %s\n", v.c_str());
    return _violations.empty();
}

}  // namespace Kelvarro
