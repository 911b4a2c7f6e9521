// Steps the real game one frame at a time on the manual clock (1/60 s), with the built-in
// player when one is set: the loop the suites that play the whole game share.
#pragma once

#include <cstdint>
#include <memory>

#include "app/Autoplay.h"
#include "app/Game.h"
#include "engine/GameObject.h"
#include "engine/ui/UiSystem.h"

namespace Kelvarro::Testing {

struct GameSteps {
    std::unique_ptr<Game> game;
    std::unique_ptr<Autoplay> autoplay;
    int64_t frame = 0;

    engine::World& World() { return game->World(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            ++frame;
            if (autoplay) autoplay->BeforeFrame(World(), frame);
            game->Step(1.0 / 60);
            if (autoplay) autoplay->AfterFrame(World(), frame);
        }
    }
    engine::UiRect RectOf(const engine::Component& c) {
        return engine::UiSystem::Of(World()).ScreenRect(World(), c.GetGameObject());
    }
    template <class Done>
    bool FramesUntil(Done done, int limit) {
        for (int i = 0; i < limit && !done(); ++i) Frames(1);
        return done();
    }
};

}  // namespace Kelvarro::Testing
