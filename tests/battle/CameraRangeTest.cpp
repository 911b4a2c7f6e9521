// The range the duel's field of view is kept in, against the scene as authored: at its lowest,
// the warriors and the dead region that threatens one of them are all in the picture; and over
// twenty levels of play the live camera never leaves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/Autoplay.h"
#include "battle/CameraController.h"
#include "battle/DeadRegion.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/rig/CameraBrain.h"
#include "engine/rig/VirtualCamera.h"
#include "tests/battle/DuelFixture.h"

namespace Kelvarro::Testing {
namespace {

class CameraRange : public DuelFixture {
  protected:
    engine::CameraBrain& Brain() { return *World().FindObjectOfType<engine::CameraBrain>(); }
    engine::Camera& Lens() { return *Brain().GetComponent<engine::Camera>(); }
    // The inner edge of the region on that side of the arena (-1 left, +1 right).
    float RegionEdge(float side) {
        for (DeadRegion* region : World().FindObjectsOfType<DeadRegion>()) {
            float x = region->GetTransform().Position().x;
            if (x * side < 0) continue;
            auto* box = region->GetComponent<engine::BoxCollider>();
            return x - side * box->Size().x / 2;
        }
        ADD_FAILURE() << "no dead region on side " << side;
        return 0;
    }
    bool InView(engine::Vector3 world) {
        engine::Vector3 v = Lens().WorldToViewportPoint(world);
        return v.z > 0 && v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1;
    }
    // Feet and head, front and back of the body.
    void ExpectWholly(Warrior& w) {
        engine::Vector3 p = w.GetTransform().Position();
        for (float dx : {-0.4f, 0.4f})
            for (float y : {0.0f, 1.95f})
                EXPECT_TRUE(InView({p.x + dx, y, p.z}))
                    << w.GetGameObject().Name() << " at x " << p.x << ": " << dx << ", " << y;
    }
};

// The back warrior one push (and its body's half width) from the edge of its region, the other
// at the start's gap or one thrown hit (the farthest any weapon pushes) farther; and both
// warriors at the start
// and farther apart than play takes them.
TEST_F(CameraRange, AtTheLowestTheWarriorsAndTheThreateningRegionAreInView) {
    CalmEnemy();
    OpenDuel();
    ASSERT_TRUE(FrameUntil([&] { return !Brain().IsBlending(); }, 120));
    ASSERT_NEAR(Lens().Aspect(), 9.0f / 16, 0.01f) << "the portrait screen";
    const float start = Battle().DistancePlayerToEnemy();
    float thrownHit = 0;
    for (const WeaponPtr& w : Foe().fighter->weapons)
        thrownHit = std::max(thrownHit, w->throwPush * Foe().xForward);
    struct Case {
        const char* name;
        float side;  // which region threatens: -1 the player's, +1 the enemy's, 0 none
        float gap;
    } cases[] = {{"start", 0, start},
                 {"far apart", 0, start + 3 * thrownHit},
                 {"player near its region", -1, start},
                 {"player near its region, after a thrown hit", -1, start + thrownHit},
                 {"enemy near its region", 1, start},
                 {"enemy near its region, after a thrown hit", 1, start + thrownHit}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float oneStep = Hero().xForward + 0.4f;  // a push, and the body's half width
        float playerX = -c.gap / 2;
        if (c.side < 0) playerX = RegionEdge(-1) + oneStep;
        if (c.side > 0) playerX = RegionEdge(1) - oneStep - c.gap;
        PlaceAt(Hero(), playerX);
        PlaceAt(Foe(), playerX + c.gap);
        Battle().CaculateMidpointPosition(Hero().GetTransform().Position(),
                                          Foe().GetTransform().Position());
        Battle().GetCameraController()->actionCamera->fieldOfView = CameraController::LowestFov;
        Frame();  // the rig puts the camera where the action camera now stands
        Lens().fieldOfView = CameraController::LowestFov;
        ExpectWholly(Hero());
        ExpectWholly(Foe());
        if (c.side != 0) {
            EXPECT_TRUE(InView({RegionEdge(c.side), 0, 0})) << "the region's edge";
        }
    }
}

// An autoplayed run presses attack whenever it can: without the range its kicks would narrow
// the field of view by 5 degrees each.
TEST(CameraRangeAutoplay, TheLiveCameraStaysInRangeOverTwentyLevels) {
    engine::Random::InitState(7);
    TempDataDir data;
    Game game;
    Autoplay autoplay(20, nullptr);
    float lowest = 1000, highest = 0;
    for (int frame = 1; frame <= 60 * 60 * 10 && !autoplay.Finished(); ++frame) {
        autoplay.BeforeFrame(game.World(), frame);
        game.Step();
        autoplay.AfterFrame(game.World(), frame);
        Gameplay* gameplay = Gameplay::Instance();
        auto* brain = game.World().FindObjectOfType<engine::CameraBrain>();
        if (!gameplay || !brain || !gameplay->IsStartWar()) continue;
        engine::VirtualCamera* action = gameplay->GetCameraController()->actionCamera.Get();
        if (brain->ActiveVirtualCamera() != action || brain->IsBlending()) continue;
        float fov = brain->GetComponent<engine::Camera>()->fieldOfView;
        lowest = std::min(lowest, fov);
        highest = std::max(highest, fov);
        ASSERT_GE(fov, CameraController::LowestFov) << "frame " << frame;
        ASSERT_LE(fov, CameraController::HighestFov) << "frame " << frame;
    }
    ASSERT_EQ(autoplay.FinishedLevels(), 20);
    EXPECT_EQ(lowest, CameraController::LowestFov) << "the kicks did reach the edge";
    EXPECT_GE(highest, CameraController::MinFov);
}

}  // namespace
}  // namespace Kelvarro::Testing
