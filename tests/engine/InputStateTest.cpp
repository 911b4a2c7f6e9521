// What the system lays over the game sees presses and keys first: what it claims, with its
// moves and release, never reaches the game; the rest does.
#include <gtest/gtest.h>

#include <vector>

#include "engine/Input.h"
#include "tests/support/TestWorld.h"

using engine::InputEvent;
using Kelvarro::Testing::TestWorld;

namespace {

struct InputStateTest : ::testing::Test {
    TestWorld t;
    engine::InputState& input = t.World().GetInput();
    std::vector<InputEvent::Kind> offered;

    InputStateTest() {
        // An overlay over the lower half of the screen that also takes the space key.
        input.overlay = [this](const InputEvent& e) {
            offered.push_back(e.kind);
            if (e.kind == InputEvent::Kind::KeyDown) return e.key == engine::KeyCode::Space;
            return e.position.y < 480;
        };
    }
    void Key(InputEvent::Kind kind, engine::KeyCode key) {
        InputEvent e{kind};
        e.key = key;
        input.Push(e);
    }
};

TEST_F(InputStateTest, AClaimedPressWithItsMovesAndReleaseNeverReachesTheGame) {
    t.PointerDown(100, 100);
    t.Frame();
    EXPECT_FALSE(input.PointerDown());
    EXPECT_TRUE(input.Touches().empty());
    t.PointerMove(100, 700);  // moving out of the overlay keeps the press the overlay's
    t.Frame();
    t.PointerUp(100, 700);
    t.Frame();
    EXPECT_FALSE(input.PointerUp());
    EXPECT_FALSE(input.PointerHeld());
    EXPECT_EQ(input.PointerPosition().y, 0.0f);
    // Only presses are offered: moves and releases follow them.
    EXPECT_EQ(offered, (std::vector<InputEvent::Kind>{InputEvent::Kind::PointerDown,
                                                      InputEvent::Kind::TouchDown}));

    t.PointerDown(100, 700);
    t.Frame();
    EXPECT_TRUE(input.PointerDown());
    ASSERT_EQ(input.Touches().size(), 1u);
    EXPECT_EQ(input.Touches()[0].phase, engine::TouchPhase::Began);
}

TEST_F(InputStateTest, AClaimedKeyAndItsReleaseNeverReachTheGame) {
    Key(InputEvent::Kind::KeyDown, engine::KeyCode::Space);
    Key(InputEvent::Kind::KeyDown, engine::KeyCode::Escape);
    t.Frame();
    EXPECT_FALSE(input.KeyDown(engine::KeyCode::Space));
    EXPECT_TRUE(input.KeyDown(engine::KeyCode::Escape));
    Key(InputEvent::Kind::KeyUp, engine::KeyCode::Space);
    t.Frame();
    EXPECT_FALSE(input.KeyUp(engine::KeyCode::Space));
}

}  // namespace
