// The touch helpers ask about the first touch's own finger, not the primary pointer: the two part
// once the first finger lifts while another stays down, or when a mouse and a finger are both in
// use.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "feedback/Utils.h"
#include "tests/support/TestWorld.h"

using namespace Kelvarro;
using engine::InputEvent;

namespace {

class TouchOverUi : public ::testing::Test {
  protected:
    TouchOverUi() {
        world.World().SetScreenSize(1080, 1920);
        engine::GameObject* canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        // A gauge in the top-left corner: (0, 1820) to (200, 1920) on this screen.
        engine::GameObject* gauge = engine::GameObject::Create("Gauge", &canvas->GetTransform());
        engine::ui::Place(*gauge).Anchored({0, 1}, {100, 50}, {50, -25});
        gauge->AddComponent<engine::Image>();
        engine::UiSystem::Of(world.World());
    }
    void Push(InputEvent::Kind kind, engine::Vector2 at, int finger = 0) {
        world.World().GetInput().Push({kind, at, finger});
    }

    Testing::TestWorld world;
    const engine::Vector2 onGauge{50, 1900};
    const engine::Vector2 inTheOpen{540, 960};
};

}  // namespace

TEST_F(TouchOverUi, TheSecondFingerLeftAloneIsJudgedWhereItIs) {
    // The first finger is the primary pointer, out in the open; a second one rests on the gauge.
    Push(InputEvent::Kind::TouchDown, inTheOpen, 0);
    Push(InputEvent::Kind::PointerDown, inTheOpen);
    Push(InputEvent::Kind::TouchDown, onGauge, 1);
    world.Frame();
    EXPECT_TRUE(Utils::NonUITapped());
    EXPECT_TRUE(Utils::NonUIHold());

    Push(InputEvent::Kind::TouchUp, inTheOpen, 0);
    Push(InputEvent::Kind::PointerUp, inTheOpen);
    world.Frame();
    EXPECT_TRUE(Utils::TouchReleased());
    EXPECT_FALSE(Utils::NonUIHold());

    // The finger on the gauge is first now; the pointer stayed where the first one lifted.
    world.Frame();
    ASSERT_EQ(engine::Input::TouchCount(), 1);
    EXPECT_EQ(engine::Input::GetTouch(0).fingerId, 1);
    EXPECT_FALSE(engine::Input::IsPointerOverUi());
    EXPECT_FALSE(Utils::NonUIHold()) << "the touch that is first is over the gauge";
}

TEST_F(TouchOverUi, ATapIsJudgedByItsFingerNotByTheMouse) {
    Push(InputEvent::Kind::PointerMove, inTheOpen);
    Push(InputEvent::Kind::TouchDown, onGauge, 3);
    world.Frame();
    EXPECT_FALSE(Utils::NonUITapped());
    EXPECT_FALSE(Utils::NonUIHold());
    Push(InputEvent::Kind::TouchUp, onGauge, 3);
    world.Frame(2);

    Push(InputEvent::Kind::PointerMove, onGauge);
    Push(InputEvent::Kind::TouchDown, inTheOpen, 4);
    world.Frame();
    EXPECT_TRUE(engine::Input::IsPointerOverUi());
    EXPECT_TRUE(Utils::NonUITapped());
    EXPECT_TRUE(Utils::NonUIHold());
    EXPECT_FALSE(engine::Input::IsPointerOverUi(9)) << "no touch has that finger";
}
