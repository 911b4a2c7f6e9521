// Popups and their flying and popping animations, alone and stacked through the scene manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/Overlays.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/ui/Image.h"
#include "scenes/Popup.h"
#include "scenes/SceneManager.h"
#include "scenes/SceneShield.h"
#include "tests/support/TestWorld.h"

using namespace Kelvarro;
using engine::GameObject;
using engine::Ref;
using engine::Vector3;

namespace {

constexpr double Step = 0.125;  // exact in binary: flight times add up without rounding

struct Flying : ::testing::Test {
    Testing::TestWorld t;
    engine::LogCapture quiet;  // reports reach a manager with no action running, which it notes
    PopupFlyingAnimation* fly = nullptr;
    GameObject* target = nullptr;

    Flying() {
        t.Frame(3, Step);  // the smoothed frame time settles on the step
        GameObject* go = GameObject::Create("popup");
        auto* popup = go->AddComponent<Popup>();
        fly = go->AddComponent<PopupFlyingAnimation>();
        fly->popup = popup;
        popup->animation = fly;
        target = go;
        fly->target = target;
        fly->from = {0, -1000};
        fly->to = {100, 200};
        fly->SetEnabled(false);
    }
    engine::Vector2 At() const { return target->GetTransform().LocalPosition(); }
};

TEST_F(Flying, InSlowsIntoItsEndAndEndsOnTheFirstFramePastTheDuration) {
    fly->AnimateIn();
    EXPECT_TRUE(fly->Enabled());
    EXPECT_EQ(At(), (engine::Vector2{0, -1000}));
    t.Frame(2, Step);  // half time: k = 0.25, three quarters of the way
    EXPECT_EQ(At(), (engine::Vector2{75, -100}));
    t.Frame(2, Step);  // exactly 0.5 s: not past it yet
    EXPECT_TRUE(fly->Enabled());
    t.Frame(1, Step);
    EXPECT_FALSE(fly->Enabled()) << "ended and reported";
    EXPECT_EQ(fly->time, 0.5f);
    EXPECT_EQ(target->GetTransform().LocalPosition(), (Vector3{100, 200, 0}));
}

TEST_F(Flying, OutSpeedsUpIntoItsStartAndLandsExactlyOnIt) {
    fly->from = {0.3f, -0.7f};
    fly->to = {0.1f, 0.9f};
    fly->AnimateOut();
    EXPECT_EQ(At(), (engine::Vector2{0.1f, 0.9f}));
    t.Frame(2, Step);
    engine::Vector2 half = At();
    EXPECT_NEAR(half.x, 0.1f + 0.2f * 0.25f, 1e-6f) << "a quarter of the way at half time";
    t.Frame(3, Step);
    EXPECT_FALSE(fly->Enabled());
    EXPECT_EQ(At(), (engine::Vector2{0.3f, -0.7f}));
}

TEST_F(Flying, StepsOnTheSmoothedFrameTime) {
    fly->AnimateIn();
    t.Frame(1, 0.3);  // one long frame: the smoothed time moves only a fifth of the way
    EXPECT_FLOAT_EQ(fly->time, engine::Time::SmoothDeltaTime());
    EXPECT_FLOAT_EQ(fly->time, 0.125f + (0.3f - 0.125f) * 0.2f);
}

TEST_F(Flying, WithoutATargetOrADurationItReportsAtOnceAndMovesNothing) {
    fly->duration = 0;
    target->GetTransform().SetLocalPosition({5, 5, 5});
    fly->AnimateIn();
    EXPECT_FALSE(fly->Enabled());
    EXPECT_EQ(target->GetTransform().LocalPosition(), (Vector3{5, 5, 5}));
    fly->duration = 0.5f;
    fly->target = nullptr;
    fly->AnimateOut();
    EXPECT_FALSE(fly->Enabled());
    EXPECT_EQ(target->GetTransform().LocalPosition(), (Vector3{5, 5, 5}));
}

TEST_F(Flying, EnabledBeforeItsFirstFlightItHoldsTheTargetAtFromAndNeverReports) {
    fly->SetEnabled(true);
    for (int i = 0; i < 20; ++i) {
        target->GetTransform().SetLocalPosition({9, 9, 9});
        t.Frame(1, Step);
        ASSERT_EQ(At(), (engine::Vector2{0, -1000}));
    }
    EXPECT_TRUE(fly->Enabled());
}

TEST(Popping, StartsFromNothingOvershootsAndEndsAtExactlyOne) {
    Testing::TestWorld t;
    engine::LogCapture quiet;
    GameObject* go = GameObject::Create("popup");
    auto* pop = go->AddComponent<PopupPoppingAnimation>();
    EXPECT_EQ(pop->duration, 0.3f);
    pop->AnimateIn();
    EXPECT_EQ(go->GetTransform().LocalScale(), (Vector3{0, 0, 0}));
    float peak = 0;
    for (int i = 0; i < 17; ++i) {
        t.Frame();
        peak = std::max(peak, go->GetTransform().LocalScale().x);
    }
    EXPECT_GT(peak, 1.05f);
    EXPECT_NE(go->GetTransform().LocalScale().x, 1.0f);
    t.Frame();  // 0.3 s
    EXPECT_EQ(go->GetTransform().LocalScale(), (Vector3{1, 1, 1}));

    pop->AnimateOut();
    t.Frame(3);
    EXPECT_GT(go->GetTransform().LocalScale().x, 1.0f) << "swells a little before shrinking";
    t.Frame(15);
    EXPECT_EQ(go->GetTransform().LocalScale(), (Vector3{0, 0, 0}));
}

// ---- through the scene manager ----------------------------------------------------------------

// A popup that records its Init calls.
struct CountingPopup : Popup {
    int inits = 0;
    void Init(const std::any&) override { ++inits; }
};

struct Stack : ::testing::Test {
    Testing::TestWorld t;
    SceneManager* manager = nullptr;

    Stack() {
        // "Lower" is loaded before the manager exists and is adopted; "Gameplay" is a test
        // popup under the one loadable scene name.
        t.World().RegisterScene("Lower", [](engine::Scene&) {
            GameObject* root = GameObject::Create("Lower-root");
            auto* popup = root->AddComponent<CountingPopup>();
            auto* pop = root->AddComponent<PopupPoppingAnimation>();
            popup->animation = pop;
            pop->popup = popup;
        });
        t.World().RegisterScene("Gameplay", [](engine::Scene&) {
            GameObject* root = GameObject::Create("Upper-root");
            auto* popup = root->AddComponent<CountingPopup>();
            auto* fly = root->AddComponent<PopupFlyingAnimation>();
            fly->SetEnabled(false);
            fly->target = root;
            fly->from = {0, -960};
            fly->to = {0, 0};
            popup->animation = fly;
            fly->popup = popup;
        });
        // The first scene comes first, as in the game; the manager is built in it once "Lower"
        // is loaded, so that it adopts that popup.
        t.World().RegisterScene("Boot", [](engine::Scene&) {});
        engine::Scene* boot = t.World().LoadSceneNow("Boot");
        t.World().LoadSceneNow("Lower");
        t.World().SetActiveScene(boot);
        t.World().BeginBuild();
        manager = GameObject::Create("SceneManager")->AddComponent<SceneManager>();
        Content::BuildOverlays(*manager);
        t.World().EndBuild();
    }
    SceneShield& Shield() { return *manager->popupShield; }
    // Frames until the manager has no current action, at most `limit`.
    int FramesUntilIdle(int limit = 200) {
        for (int i = 1; i <= limit; ++i) {
            t.Frame();
            ASSERT_SHIELD_UP();
            if (!manager->CurrentAction()) return i;
        }
        return -1;
    }
    void ASSERT_SHIELD_UP() {
        if (expectShieldUp) {
            EXPECT_TRUE(Shield().GetGameObject().ActiveSelf());
            EXPECT_EQ(Shield().image->color.a, 0.8f);
        }
    }
    bool expectShieldUp = false;
};

TEST_F(Stack, TheShieldStaysUpWhilePopupsStackAndFadesWhenTheLastCloses) {
    ASSERT_EQ(manager->VisiblePopupNames(), std::vector<std::string>{"Lower"});
    Ref<Popup> lower = manager->VisiblePopups()[0];
    Shield().Show(0.8f);  // as it would be for a popup opened the usual way
    t.Frame(30);
    expectShieldUp = true;

    // Opening a second popup: the lower one pops out (0.3 s), then the new one flies in (0.5 s).
    manager->OpenPopup(SceneID::Gameplay, std::string("data"));
    int frames = FramesUntilIdle();
    EXPECT_GE(frames, 18 + 30);
    EXPECT_LE(frames, 18 + 30 + 4);
    EXPECT_FALSE(lower->GetGameObject().ActiveSelf());
    EXPECT_EQ(manager->VisiblePopupNames(), (std::vector<std::string>{"Lower", "Gameplay"}));
    Ref<Popup> upper = manager->VisiblePopups()[1];
    EXPECT_EQ(upper->GetTransform().LocalPosition(), (Vector3{0, 0, 0}));
    EXPECT_EQ(dynamic_cast<CountingPopup*>(upper.Get())->inits, 1);

    // Closing the top one: it flies out, is destroyed, and the lower one pops back in without Init.
    manager->ClosePopup();
    frames = FramesUntilIdle();
    EXPECT_GE(frames, 30 + 18);
    EXPECT_FALSE(upper);
    EXPECT_TRUE(lower->GetGameObject().ActiveSelf());
    EXPECT_EQ(lower->GetTransform().LocalScale(), (Vector3{1, 1, 1}));
    EXPECT_EQ(dynamic_cast<CountingPopup*>(lower.Get())->inits, 0);
    EXPECT_EQ(manager->VisiblePopupNames(), std::vector<std::string>{"Lower"});

    // Closing the last one: the shield starts fading as its transition starts.
    expectShieldUp = false;
    manager->ClosePopup();
    t.Frame();  // the action starts: the out transition and the shield's fade begin together
    EXPECT_NE(manager->CurrentAction(), nullptr);
    EXPECT_NE(Shield().RunningFade(), nullptr);
    t.Frame();
    EXPECT_LT(Shield().image->color.a, 0.8f);
    FramesUntilIdle();
    t.Frame(30);
    EXPECT_FALSE(Shield().GetGameObject().ActiveSelf());
    EXPECT_EQ(Shield().image->color.a, 0.0f);
    EXPECT_TRUE(manager->VisiblePopupNames().empty());
    EXPECT_FALSE(lower);
}

TEST_F(Stack, TheFirstPopupRaisesTheShieldAndOneWithoutAnimationOpensAsItAttaches) {
    // The adopted popup goes first, with its popping transition.
    manager->ClosePopup();
    FramesUntilIdle();
    t.Frame(30);
    ASSERT_FALSE(Shield().GetGameObject().ActiveSelf());

    t.World().RegisterScene("Gameplay", [](engine::Scene&) {
        GameObject::Create("Plain-root")->AddComponent<CountingPopup>();
    });
    manager->OpenPopup(SceneID::Gameplay, {});
    t.Frame();  // takes the action, shows the shield, asks for the load
    EXPECT_TRUE(Shield().GetGameObject().ActiveSelf());
    EXPECT_NE(manager->CurrentAction(), nullptr);
    t.Frame();  // loaded, attached, in transition ends within the call
    EXPECT_EQ(manager->CurrentAction(), nullptr);
    EXPECT_EQ(manager->VisiblePopupNames(), std::vector<std::string>{"Gameplay"});
    t.Frame(30);
    EXPECT_EQ(Shield().image->color.a, 0.8f);
}

}  // namespace
