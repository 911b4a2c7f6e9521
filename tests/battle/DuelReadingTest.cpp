// What a player reads of the duel: the enemy winds up before each action for the whole wind-up
// its timer gives, on its own clock, and shows it (the weapon drawn back, the mark above its
// head); the reach of the player's weapon lies on the ground ahead of the player; the drawing
// goes on the player's banner and stays there; and a throw reaches across the whole arena, as a
// throw that "lands from any distance" must.
#include <algorithm>
#include <cmath>

#include "battle/DuelReading.h"
#include "battle/ThrowObject.h"
#include "engine/GameObject.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "tests/battle/DuelFixture.h"

namespace Kelvarro::Testing {
namespace {

constexpr float OneFrame = 1.0f / 60;

class DuelReading : public DuelFixture {
  protected:
    WindUpCue& Cue() { return *Foe().GetComponent<WindUpCue>(); }
    engine::GameObject* Banner() { return Hero().emblem.Get(); }
};

// Before each of the enemy's actions its cue counts down the last `windUp` seconds of its wait,
// on its own clock: it stands still while the enemy is paused, and it reaches 0 as the enemy
// acts. Before the duel and once the level is over there is none.
TEST_F(DuelReading, EveryActionIsWoundUpForTheWholeWindUp) {
    EXPECT_FALSE(Foe().Cue()) << "while drawing";
    OpenDuel();
    PlainEnemy();  // the player lasts a few actions
    ASSERT_GE(Foe().windUp, 0.35f);
    int actions = 0;
    float shown = 0;  // unpaused seconds the current wind-up has been shown
    std::optional<float> last = Foe().Cue();
    for (int frame = 0; frame < 60 * 40 && Battle().m_Played && actions < 3; ++frame) {
        const bool paused = Foe().PauseCaculate();
        const float before = Foe().Time();
        Frame();
        const std::optional<float> now = Foe().Cue();
        if (Foe().Time() < before) {  // it acted in this frame
            ++actions;
            ASSERT_TRUE(last) << "action " << actions << " came without a wind-up";
            EXPECT_LE(*last, OneFrame + 1e-4f) << "the cue had all but run out";
            EXPECT_GE(shown + 1e-4f, Foe().windUp - OneFrame) << "shown for its whole wind-up";
            EXPECT_FALSE(now) << "a new wait begins";
            shown = 0;
        } else if (now) {
            if (last && paused) {
                EXPECT_FLOAT_EQ(*now, *last) << "held while paused";
            } else if (last) {
                EXPECT_NEAR(*now, std::max(*last - OneFrame, 0.0f), 1e-4f);
            }
            EXPECT_LE(*now, Foe().windUp);
            if (!paused) shown += OneFrame;
        }
        last = now;
    }
    EXPECT_EQ(actions, 3);
    Foe().ChangePosition(-6);  // into its region
    ASSERT_TRUE(FrameUntil([this] { return !Battle().m_Played; }, 120));
    EXPECT_FALSE(Foe().Cue()) << "the level is over";
}

// While it winds up, the enemy's weapon is drawn back and the mark shows, growing and turning
// from yellow toward red; once it acts, both are back at rest.
TEST_F(DuelReading, TheWindUpShowsOnTheEnemy) {
    OpenDuel();
    CalmEnemy();
    engine::Transform& hand = Foe().fighter->handTransform->GetTransform();
    // The blade runs along the hand's up: ahead of the warrior at rest, up and back when raised.
    auto blade = [&] { return hand.Up().y; };
    engine::GameObject& mark = *Cue().mark;
    Frame();
    EXPECT_FALSE(mark.ActiveSelf());
    EXPECT_FLOAT_EQ(Cue().Shown(), 0);
    EXPECT_LT(blade(), 0.5f) << "at rest";

    // The wait runs out in a second, the last windUp seconds of it wound up.
    Foe().timeDelayAttack = Foe().Time() + 1.0f;
    Foe().windUp = 0.6f;
    ASSERT_TRUE(FrameUntil([this] { return Foe().Cue().has_value(); }, 60));
    Frame();
    EXPECT_TRUE(mark.ActiveSelf());
    const engine::Color early = Cue().markParts[0]->color;
    ASSERT_TRUE(FrameUntil([this] { return Cue().Shown() >= 1; }, 20)) << "raised in 0.15 s";
    EXPECT_GT(blade(), 0.75f) << "the weapon drawn back";
    Frame(15);
    const engine::Color later = Cue().markParts[0]->color;
    EXPECT_LT(later.g, early.g - 0.2f) << "nearer the moment, redder";

    ASSERT_TRUE(FrameUntil([this] { return !Foe().Cue().has_value(); }, 60));
    const State acted = Pose(Foe());
    EXPECT_TRUE(acted == State::Attack || acted == State::Throw);
    EXPECT_FALSE(mark.ActiveSelf());
    EXPECT_LT(blade(), 0.5f) << "back at rest";
}

// The reach of the player's weapon lies across the line, that far ahead of the player, and goes
// where the player goes; it shows only while the duel runs.
TEST_F(DuelReading, TheReachShowsOnTheGroundAheadOfThePlayer) {
    CalmEnemy();
    Click(Battle().fightButton.Get());
    ASSERT_TRUE(FrameUntil([this] { return Battle().warRegion->ActiveSelf(); }, 60));
    Frame();
    auto* marker = World().FindObjectOfType<ReachMarker>();
    ASSERT_NE(marker, nullptr);
    engine::GameObject* strip = marker->strip.Get();
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(strip->ActiveSelf()) << "while the shape flies in, the player has no weapon";
    ASSERT_TRUE(FrameUntil([this] { return Battle().IsStartWar(); }, 600));
    Frame();
    ASSERT_TRUE(strip->ActiveInHierarchy());
    const float reach = Hero().fighter->CurrentWeapon()->attackRange;
    EXPECT_NEAR(strip->GetTransform().Position().x, X(Hero()) + reach, 1e-4f);
    PlaceAt(Hero(), -3);
    Frame();
    EXPECT_NEAR(strip->GetTransform().Position().x, -3 + reach, 1e-4f);
    Foe().ChangePosition(-6);
    ASSERT_TRUE(FrameUntil([this] { return !Battle().m_Played; }, 120));
    Frame();
    EXPECT_FALSE(strip->ActiveInHierarchy()) << "the duel is over";
}

// The drawing flies into the warrior and stays on its banner, one line for each stroke, within
// the cloth, through the duel and on the result.
TEST_F(DuelReading, TheDrawingStaysOnThePlayersBanner) {
    DrawStroke();
    DrawStroke();
    ASSERT_NE(Banner(), nullptr);
    EXPECT_FALSE(Banner()->ActiveSelf()) << "while drawing";
    CalmEnemy();
    Click(Battle().fightButton.Get());
    ASSERT_TRUE(FrameUntil([this] { return Battle().player->quad->ActiveSelf() == false; }, 600));
    EXPECT_TRUE(Banner()->ActiveSelf()) << "as the shape joins the body";
    Frame();
    auto* emblem = Banner()->GetComponentInChildren<StrokeEmblem>();
    ASSERT_NE(emblem, nullptr);
    EXPECT_EQ(emblem->Strokes(), 2);
    auto lines = emblem->GetGameObject().GetComponentsInChildren<engine::LineRenderer>();
    ASSERT_EQ(lines.size(), 2u);
    for (engine::LineRenderer* line : lines) {
        EXPECT_FALSE(line->useWorldSpace);
        EXPECT_EQ(line->PositionCount(), 12);
        for (engine::Vector3 p : line->Positions()) {
            EXPECT_LE(std::fabs(p.x), 0.5f);
            EXPECT_LE(std::fabs(p.y), 0.5f);
        }
        // From the sheet's (-1, -1) to (1, 0.5): a quarter of its width left of the middle, a
        // sixth of its height down.
        EXPECT_NEAR(line->GetPosition(0).x, -0.25f, 1e-3f);
        EXPECT_NEAR(line->GetPosition(0).y, -1.0f / 6, 1e-3f);
    }
    Foe().ChangePosition(-6);  // a win
    ASSERT_TRUE(FrameUntil([this] { return !Battle().m_Played; }, 120));
    Frame(60);
    EXPECT_TRUE(Banner()->ActiveInHierarchy()) << "on the result too";
}

// A throw from one end of the arena to the other still reaches the enemy.
TEST_F(DuelReading, AThrowReachesAcrossTheArena) {
    CalmEnemy();
    OpenDuel();
    Frame(60);
    PlaceAt(Hero(), -4.3f);
    PlaceAt(Foe(), 4.3f);
    Frame();
    Click(Battle().throwButton.Get());
    ASSERT_TRUE(FrameUntil([this] { return Pose(Foe()) == State::Hit; }, 90))
        << "the weapon fell short of the enemy " << X(Foe()) - X(Hero()) << " away";
}

}  // namespace
}  // namespace Kelvarro::Testing
