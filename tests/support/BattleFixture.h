#pragma once
// The whole game on a manual clock, run up to the battle scene's drawing phase, with a finger
// that is placed in the drawing camera's world coordinates.
#include <gtest/gtest.h>

#include <memory>

#include "app/Game.h"
#include "battle/Gameplay.h"
#include "engine/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "tests/support/TestWorld.h"

namespace Kelvarro::Testing {

class BattleFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        _dir = std::make_unique<TempDataDir>();
        _game = std::make_unique<Game>();
        for (int i = 0; i < 30 && !(Gameplay::Instance() && Gameplay::Instance()->m_Played); ++i)
            Step();
        gameplay = Gameplay::Instance();
        ASSERT_NE(gameplay, nullptr);
        ASSERT_TRUE(gameplay->m_Played);
        // The splash fades in 0.2 s; until then it covers the buttons.
        for (int i = 0; i < 15; ++i) Step();
    }
    void TearDown() override {
        _game.reset();
        _dir.reset();
    }

    engine::World& World() { return _game->World(); }
    void Step(double seconds = 1.0 / 60.0) { _game->Step(seconds); }

    engine::Vector2 ToScreen(engine::Vector2 world) {
        engine::Vector3 s = gameplay->m_Camera->WorldToScreenPoint({world.x, world.y, 0});
        return {s.x, s.y};
    }
    void Push(engine::InputEvent::Kind kind, engine::Vector2 world) {
        World().GetInput().Push({kind, ToScreen(world)});
    }
    // One frame each.
    void Down(engine::Vector2 w, double dt = 1.0 / 60.0) {
        Push(engine::InputEvent::Kind::PointerDown, w);
        Step(dt);
    }
    void Move(engine::Vector2 w, double dt = 1.0 / 60.0) {
        Push(engine::InputEvent::Kind::PointerMove, w);
        Step(dt);
    }
    void Up(engine::Vector2 w, double dt = 1.0 / 60.0) {
        Push(engine::InputEvent::Kind::PointerUp, w);
        Step(dt);
    }

    int StrokeCount() {
        return static_cast<int>(
            gameplay->GetGameObject().GetComponentsInChildren<engine::LineRenderer>().size());
    }

    Gameplay* gameplay = nullptr;

  private:
    std::unique_ptr<TempDataDir> _dir;
    std::unique_ptr<Game> _game;
};

}  // namespace Kelvarro::Testing
