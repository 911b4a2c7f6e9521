#pragma once
// The whole game on a manual clock, played through the authored battle scene with input
// pushed as a person's finger makes it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/Game.h"
#include "battle/AnimationStateController.h"
#include "battle/Enemy.h"
#include "battle/Fighter.h"
#include "battle/Gameplay.h"
#include "battle/Player.h"
#include "engine/World.h"
#include "tests/support/TestWorld.h"

namespace engine {
class Button;
}

namespace Kelvarro {
class ThrowObject;
}

namespace Kelvarro::Testing {

class DuelFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    engine::World& World() { return _game->World(); }
    Gameplay& Battle() { return *Gameplay::Instance(); }
    Player& Hero() { return *Battle().player; }
    Enemy& Foe() { return *Battle().enemy; }
    static State Pose(Warrior& w) { return w.fighter->stateController->currentState; }
    static float X(Warrior& w) { return w.GetTransform().Position().x; }

    void Frame(int count = 1, double seconds = 1.0 / 60.0) { _game->StepFrames(count, seconds); }
    // Frames until `done` holds, at most `limit`; false if it never did.
    bool FrameUntil(const std::function<bool()>& done, int limit = 2000,
                    double seconds = 1.0 / 60.0);
    // A press at the button's centre and the release on the next frame; the click lands in
    // the release frame.
    void Click(engine::Button* button);
    // One stroke across the middle of the sheet, a point a frame.
    void DrawStroke();
    // Fight, then frames until the duel is open.
    void OpenDuel();
    // The battle again (its restart), then frames until the new one has begun its drawing
    // phase.
    void RestartBattle();
    // Keeps the enemy from acting on its own.
    void CalmEnemy() {
        Foe().timeDelayMax = 0;  // no wait drawn from the level's range
        Foe().timeDelayAttack = 1e6f;
    }
    // The enemy's hits at their plain strength (a blow one step, a throw its weapon's push), not
    // the harder ones of the level's enemy.
    void PlainEnemy() { Foe().pushScale = 1; }
    float RealTime() { return World().GetTime().realtimeSinceStartup; }
    int SfxCount();
    std::string LastSfx();
    // Moves a warrior's node along x right away, with no tween.
    void PlaceAt(Warrior& warrior, float x);
    // A thrown weapon in flight (aimed at a warrior), or none.
    ThrowObject* Flying();

  private:
    std::unique_ptr<TempDataDir> _data;
    std::unique_ptr<Game> _game;
};

}  // namespace Kelvarro::Testing
