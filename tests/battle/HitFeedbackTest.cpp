// What a landed hit shows: the victim's body flashes, a burst of particles comes out where the
// hit touched, and the duel's camera shakes a little. A miss shows none of it.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "battle/AnimationAttackEvent.h"
#include "battle/CameraController.h"
#include "battle/HitFlash.h"
#include "battle/ThrowObject.h"
#include "engine/GameObject.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/rig/CameraBrain.h"
#include "engine/rig/VirtualCamera.h"
#include "engine/ui/Button.h"
#include "tests/battle/DuelFixture.h"

namespace Kelvarro::Testing {
namespace {

struct Look {
    engine::Color color;
    bool lit;
};
using Colors = std::map<engine::MeshRenderer*, Look>;

Colors ColorsOf(Warrior& w) {
    Colors colors;
    for (auto* r : w.fighter->GetGameObject().GetComponentsInChildren<engine::MeshRenderer>())
        colors[r] = {r->color, r->lit};
    return colors;
}

float Brightness(engine::Color c) {
    return c.r + c.g + c.b;
}

struct Offsets {
    engine::Vector3 follow, lookAt;
    bool operator==(const Offsets&) const = default;
};

class HitFeedback : public DuelFixture {
  protected:
    void SetUp() override {
        DuelFixture::SetUp();
        CalmEnemy();
        OpenDuel();
        auto* brain = World().FindObjectOfType<engine::CameraBrain>();
        ASSERT_TRUE(FrameUntil([&] { return !brain->IsBlending(); }, 120)) << "the cut never ended";
    }
    CameraController& Cameras() { return *Battle().GetCameraController(); }
    Offsets CameraOffsets() {
        engine::VirtualCamera& action = *Cameras().actionCamera;
        return {action.followOffset, action.lookAtOffset};
    }
    // Every shape of the body lighter than it was, the alpha kept.
    void ExpectFlashed(const Colors& own) {
        for (auto& [renderer, look] : own) {
            EXPECT_GT(Brightness(renderer->color), Brightness(look.color))
                << renderer->GetGameObject().Name();
            EXPECT_EQ(renderer->color.a, look.color.a);
        }
    }
    void ExpectOwnColors(const Colors& own) {
        for (auto& [renderer, look] : own) {
            EXPECT_EQ(renderer->color, look.color) << renderer->GetGameObject().Name();
            EXPECT_EQ(renderer->lit, look.lit) << renderer->GetGameObject().Name();
        }
    }
};

// A blow within reach shows all three, then everything is as it was; beyond reach, nothing.
TEST_F(HitFeedback, ABlowThatLandsFlashesBurstsAndShakesAndAMissDoesNot) {
    Cameras().dollyPerGap = 0;  // the push-back would step the camera back: the shake alone
    struct Case {
        float gap;
        bool lands;
    } cases[] = {{Hero().RangeAttack(), true}, {Hero().RangeAttack() + 0.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lands ? "in reach" : "out of reach");
        PlaceAt(Hero(), -c.gap / 2);
        PlaceAt(Foe(), c.gap / 2);
        Frame(60);
        Foe().ResumeCaculate();
        const Colors own = ColorsOf(Foe()), attackerOwn = ColorsOf(Hero());
        const Offsets rest = CameraOffsets();
        engine::ParticleSystem& burst = *Foe().hitFxByAttack;
        const int bursts = burst.PlayCount();

        Hero().fighter->GetComponent<AnimationAttackEvent>()->AttackEvent();
        Frame();
        EXPECT_EQ(Foe().hitFlash->IsFlashing(), c.lands);
        EXPECT_EQ(burst.PlayCount(), bursts + (c.lands ? 1 : 0));
        EXPECT_EQ(Cameras().IsShaking(), c.lands);
        if (c.lands) {
            ExpectFlashed(own);
            EXPECT_NE(CameraOffsets(), rest);
            // On the chest's front, between the two.
            engine::Vector3 at = burst.GetTransform().Position();
            EXPECT_LT(at.x, c.gap / 2);
            EXPECT_GT(at.x, c.gap / 2 - 0.6f);
            EXPECT_GT(at.y, 0.8f);
        } else {
            ExpectOwnColors(own);
            EXPECT_EQ(CameraOffsets(), rest);
        }
        ExpectOwnColors(attackerOwn);  // the attacker stays as it is

        Frame(30);  // half a second: all of it is over, exactly as it was before
        EXPECT_FALSE(Foe().hitFlash->IsFlashing());
        ExpectOwnColors(own);
        EXPECT_FALSE(Cameras().IsShaking());
        EXPECT_EQ(CameraOffsets(), rest);
        Frame(60);
    }
}

// A thrown weapon's burst comes out where it touched the victim.
TEST_F(HitFeedback, AThrownWeaponBurstsWhereItTouches) {
    const Colors own = ColorsOf(Foe());
    Click(Battle().throwButton.Get());
    ASSERT_TRUE(FrameUntil([&] { return Flying() != nullptr; }, 60));
    engine::Ref<ThrowObject> flying = Flying();
    engine::Vector3 last = flying->GetTransform().Position();
    ASSERT_TRUE(FrameUntil(
        [&] {
            if (flying) last = flying->GetTransform().Position();
            return !flying;
        },
        60));
    engine::ParticleSystem& burst = *Foe().hitFxByThrow;
    ASSERT_EQ(burst.PlayCount(), 1);
    // Within one frame's flight of where it was last seen (a third of a unit, at 20 a second).
    EXPECT_NEAR(burst.GetTransform().Position().x, last.x, 0.45f);
    EXPECT_NEAR(burst.GetTransform().Position().y, last.y, 0.45f);
    EXPECT_TRUE(Foe().hitFlash->IsFlashing());
    ExpectFlashed(own);
    EXPECT_TRUE(Cameras().IsShaking());
}

// Hits in quick succession: the second flash and shake start over from the first's, and what
// comes back at the end is the body's own colours and the camera's own place.
TEST_F(HitFeedback, AHitDuringTheLastOnesFlashRestoresTheOwnLook) {
    const Colors own = ColorsOf(Foe());
    const Offsets rest = CameraOffsets();
    HitFlash& flash = *Foe().hitFlash;
    flash.Flash();
    Cameras().Shake();
    Frame(3);
    flash.Flash();
    Cameras().Shake();
    const int left = static_cast<int>(flash.duration * 60);
    Frame(left - 1);
    EXPECT_TRUE(flash.IsFlashing()) << "the second flash lasts its own time";
    Frame(30);
    ExpectOwnColors(own);
    EXPECT_EQ(CameraOffsets(), rest);
}

}  // namespace
}  // namespace Kelvarro::Testing
