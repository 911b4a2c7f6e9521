// The game's pause: one notification each way whatever the reasons overlap, game time held by
// an advertisement or a menu while real time runs on, the game's pointer held under a popup,
// and presses under way cancelled when an advertisement, the turn-upright cover or a hidden
// page takes the game from the player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/GamePause.h"
#include "engine/Input.h"
#include "engine/Time.h"
#include "engine/tween/Tweens.h"
#include "tests/support/TestWorld.h"

using engine::PauseReason;
using Kelvarro::Testing::TestWorld;

namespace {

// Keeps every notification in the order it came, true for a pause and false for its end, so a
// doubled or missing one shows in the comparison. The fixed steps are counted to see whether game
// time runs.
struct Listener : engine::Component {
    std::vector<bool> heard;
    int fixedSteps = 0;
    void OnApplicationPause(bool paused) override { heard.push_back(paused); }
    void FixedUpdate() override { ++fixedSteps; }
};

// The world is declared before the listener because members are initialised in that order, and the
// listener's object is created in that world. The pointer does not own the component.
struct GamePauseTest : ::testing::Test {
    TestWorld t;
    Listener* listener = engine::GameObject::Create("listener")->AddComponent<Listener>();
    engine::GamePause& Pause() { return engine::GamePause::Of(t.World()); }
};

TEST_F(GamePauseTest, TheNotificationGoesOutOnceEachWayWhateverTheReasonsOverlap) {
    Pause().Set(PauseReason::Focus, true);
    Pause().Set(PauseReason::Advertisement, true);
    Pause().Set(PauseReason::Advertisement, true);  // no change
    // The advertisement still holds the pause, so dropping the focus reason must not send a false.
    // Setting the advertisement twice does not stack either: one Set to false ends it below.
    Pause().Set(PauseReason::Focus, false);
    EXPECT_EQ(listener->heard, std::vector<bool>{true});
    EXPECT_EQ(Pause().Reasons(), std::vector<std::string>{"advertisement"});
    Pause().Set(PauseReason::Advertisement, false);
    // The extra parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(listener->heard, (std::vector<bool>{true, false}));

    // The game's own menus stop the play, not the application.
    Pause().Set(PauseReason::Popup, true);
    Pause().Set(PauseReason::Menu, true);
    // Still the two notifications from before: popup and menu are listed as reasons but reach no
    // OnApplicationPause.
    EXPECT_EQ(listener->heard.size(), 2u);
    EXPECT_FALSE(Pause().ApplicationPaused());
    EXPECT_EQ(Pause().Reasons(), (std::vector<std::string>{"popup", "menu"}));
    Pause().Set(PauseReason::Popup, false);
    Pause().Set(PauseReason::Menu, false);

    // A page turned sideways, then hidden, then shown and turned upright: one pause.
    Pause().Set(PauseReason::Orientation, true);
    Pause().Set(PauseReason::Hidden, true);
    EXPECT_EQ(Pause().Reasons(), (std::vector<std::string>{"orientation", "hidden"}));
    Pause().Set(PauseReason::Hidden, false);
    // The third entry came from the orientation. The hidden page came and went while that reason
    // held, so it added nothing.
    EXPECT_EQ(listener->heard, (std::vector<bool>{true, false, true}));
    Pause().Set(PauseReason::Orientation, false);
    EXPECT_EQ(listener->heard, (std::vector<bool>{true, false, true, false}));
}

TEST_F(GamePauseTest, AnAdvertisementOrAMenuHoldsGameTimeWhileRealTimeRunsOn) {
    // One reason, and whether game time must stand still while it is set.
    struct Case {
        PauseReason reason;
        bool holds;
    };
    for (Case c : {Case{PauseReason::Advertisement, true}, Case{PauseReason::Menu, true},
                   Case{PauseReason::Orientation, true}, Case{PauseReason::Hidden, true},
                   Case{PauseReason::Focus, false}, Case{PauseReason::Popup, false}}) {
        SCOPED_TRACE(static_cast<int>(c.reason));
        float moved = 0;
        engine::Tweens::To(0, 100, 100, [&](float v) { moved = v; });
        t.Frame(10);
        Pause().Set(c.reason, true);
        // The starting values are read after the pause is set and before another frame runs, so
        // any later change happened under the pause.
        const float gameTime = engine::Time::GetTime(),
                    realTime = engine::Time::RealtimeSinceStartup();
        const float tweened = moved;
        const int steps = listener->fixedSteps;
        t.Frame(60);
        // Comparing the equality with holds tests both directions: for Advertisement the time must
        // not have moved, for Focus it must have. The tween and the fixed steps are checked the
        // same way.
        EXPECT_EQ(engine::Time::GetTime() == gameTime, c.holds);
        EXPECT_EQ(moved == tweened, c.holds) << "a game-time tween";
        EXPECT_EQ(listener->fixedSteps == steps, c.holds) << "the fixed steps";
        // Sixty frames of the default length make one second, which real time must gain under
        // every reason; the tolerance takes up float rounding.
        EXPECT_NEAR(engine::Time::RealtimeSinceStartup() - realTime, 1.0f, 1e-3f);
        Pause().Set(c.reason, false);
        t.Frame(2);
        EXPECT_GT(engine::Time::GetTime(), gameTime) << "game time runs again";
    }
}

TEST_F(GamePauseTest, APopupHoldsTheGamesPointerButNotTheInputItself) {
    Pause().Set(PauseReason::Popup, true);
    t.PointerDown(100, 100);
    t.Frame();
    EXPECT_FALSE(engine::Input::GetMouseButtonDown(0));
    EXPECT_FALSE(engine::Input::GetMouseButton(0));
    // The press is hidden only from the game's static Input calls; the world's own input state
    // still reports it.
    EXPECT_TRUE(t.World().GetInput().PointerDown()) << "the popup's UI reads it";
    // The popup closes before the finger lifts, so the game gets the release of a press it never
    // saw begin. The press after that is an ordinary one and arrives in full.
    Pause().Set(PauseReason::Popup, false);
    t.PointerUp(100, 100);
    t.Frame();
    EXPECT_TRUE(engine::Input::GetMouseButtonUp(0)) << "a release always reaches the game";
    t.PointerDown(100, 100);
    t.Frame();
    EXPECT_TRUE(engine::Input::GetMouseButtonDown(0));
}

TEST_F(GamePauseTest, WhatCoversTheGameCancelsThePressesUnderWay) {
    engine::InputState& input = t.World().GetInput();
    float x = 100;
    for (PauseReason reason :
         {PauseReason::Advertisement, PauseReason::Orientation, PauseReason::Hidden}) {
        SCOPED_TRACE(static_cast<int>(reason));
        t.PointerDown(x, 100);
        t.Frame();
        // Without a held press there would be nothing to cancel, and the checks below would mean
        // nothing.
        ASSERT_TRUE(input.PointerHeld());
        Pause().Set(reason, true);
        t.Frame();
        // A cancelled press also counts as an up, in the first frame after the pause is set;
        // PointerCanceled is what tells it from a real release.
        EXPECT_TRUE(input.PointerUp());
        EXPECT_TRUE(input.PointerCanceled());
        EXPECT_FALSE(input.PointerHeld());
        // Ends the test if the list is not of size one, because the next line reads its first
        // element.
        ASSERT_EQ(input.Touches().size(), 1u);
        EXPECT_EQ(input.Touches()[0].phase, engine::TouchPhase::Canceled);
        // What is left of that press never reaches the game.
        t.PointerMove(x + 20, 120);
        t.Frame();
        t.PointerUp(x + 20, 120);
        t.Frame();
        EXPECT_FALSE(input.PointerUp());
        EXPECT_TRUE(input.Touches().empty());
        // The dropped press must not drag the pointer along either: in the first round it was
        // moved to 120, and the position must not have become that.
        EXPECT_NE(input.PointerPosition().x, x + 20);
        // Without a press under way, a pause cancels nothing.
        Pause().Set(reason, false);
        // The reason was cleared just before, so this is a new pause and not a repeated Set, this
        // time with no press held.
        Pause().Set(reason, true);
        t.Frame();
        EXPECT_FALSE(input.PointerUp());
        Pause().Set(reason, false);
        // The next round presses somewhere else, so a position left over from this one cannot be
        // mistaken for its own.
        x += 100;
    }
}

}  // namespace
