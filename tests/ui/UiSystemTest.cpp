// Canvas layout, draw order, hit tests and button clicks on a headless world.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

using namespace engine;

namespace {

// At 1080 by 1920 the canvas scale is 2: elements are placed in canvas units, while taps and
// screen rectangles are in pixels, twice as large. A test that wants plain numbers changes the
// screen size.
struct UiTest : ::testing::Test {
    World world;
    GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;

    UiTest() {
        world.SetScreenSize(1080, 1920);  // twice the reference resolution
        canvasObject = GameObject::Create("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();
    }
    UiSystem& Ui() { return UiSystem::Of(world); }
    // A null parent means the canvas. Size and offset are in canvas units, and the offset runs
    // from the anchor point in the parent to the element's centre.
    GameObject* Element(const char* name, Transform* parent, Vector2 anchor, Vector2 size,
                        Vector2 at = {}) {
        GameObject* go = GameObject::Create(name, parent ? parent : &canvasObject->GetTransform());
        ui::Place(*go).Anchored(anchor, size, at);
        return go;
    }
    void Tick() {
        world.GetManualClock()->Advance(1.0 / 60);
        world.Tick();
    }
    // Ticks after each event, so press and release are handled in separate frames. Both points are
    // in pixels.
    void Tap(Vector2 down, Vector2 up) {
        world.GetInput().Push({InputEvent::Kind::PointerDown, down});
        Tick();
        world.GetInput().Push({InputEvent::Kind::PointerUp, up});
        Tick();
    }
    static void ExpectRect(UiRect r, float xMin, float yMin, float xMax, float yMax) {
        EXPECT_NEAR(r.xMin, xMin, 1e-3f);
        EXPECT_NEAR(r.yMin, yMin, 1e-3f);
        EXPECT_NEAR(r.xMax, xMax, 1e-3f);
        EXPECT_NEAR(r.yMax, yMax, 1e-3f);
    }
};

TEST_F(UiTest, LaysOutInCanvasUnitsScaledToTheScreen) {
    // A full-screen image without placement fills its canvas; a placed one sits at its anchor.
    GameObject* shield = GameObject::Create("Shield", &canvasObject->GetTransform());
    shield->AddComponent<Image>();
    GameObject* button = Element("Fight", nullptr, {0.5f, 0}, {200, 80}, {0, 100});
    button->AddComponent<Image>();
    ExpectRect(Ui().ScreenRect(world, *shield), 0, 0, 1080, 1920);
    // The anchor is at x 270 of 540 units, so a width of 200 gives 170..370; the centre at y 100
    // with a height of 80 gives 60..140. The factor 2 turns units into pixels.
    ExpectRect(Ui().ScreenRect(world, *button), 2 * 170, 2 * 60, 2 * 370, 2 * 140);

    // A wider screen keeps the reference height and gains width.
    world.SetScreenSize(1920, 960);
    // The height decides here: 960 / 960 is 1, where the width would give 1920 / 540, about 3.6.
    // The canvas is then 1920 units wide and the button's anchor moves to 960.
    EXPECT_FLOAT_EQ(UiSystem::CanvasScale({540, 960}, 1920, 960), 1.0f);
    ExpectRect(Ui().ScreenRect(world, *button), 960 - 100, 60, 960 + 100, 140);
}

TEST_F(UiTest, ChildrenFollowTheirParentsPositionScaleAndRotation) {
    GameObject* panel = Element("Panel", nullptr, {0.5f, 0.5f}, {400, 400});
    GameObject* icon = Element("Icon", &panel->GetTransform(), {1, 1}, {100, 100}, {-50, -50});
    icon->AddComponent<Image>();
    // At this size the scale is 1. The panel covers 70..470 by 280..680; the icon's centre lies 50
    // inside its top right corner, at (420, 630), which is 150 right of and above the panel's
    // centre.
    world.SetScreenSize(540, 960);
    ExpectRect(Ui().ScreenRect(world, *icon), 370, 580, 470, 680);

    panel->GetTransform().SetLocalPosition({0, -100, 0});
    ExpectRect(Ui().ScreenRect(world, *icon), 370, 480, 470, 580);

    // Scaling works around the panel's centre, now (270, 380): the icon's offset of 150 shrinks to
    // 75 and its side to 50, so its centre is (345, 455).
    panel->GetTransform().SetLocalScale({0.5f, 0.5f, 1});
    ExpectRect(Ui().ScreenRect(world, *icon), 320, 430, 370, 480);

    // Scale and position go back first, so the next rectangle shows the rotation alone.
    panel->GetTransform().SetLocalScale({1, 1, 1});
    panel->GetTransform().SetLocalPosition({});
    // Half a turn flips the icon's offset to (-150, -150), which puts its centre at (120, 330).
    // The sides stay parallel to the screen, so an exact rectangle can be compared.
    panel->GetTransform().SetLocalEulerAngles({0, 0, 180});
    ExpectRect(Ui().ScreenRect(world, *icon), 70, 280, 170, 380);
}

TEST_F(UiTest, DrawOrderFollowsSortingOrderThenHierarchy) {
    GameObject* back = GameObject::Create("Back", &canvasObject->GetTransform());
    back->AddComponent<Image>()->sprite = "back";
    GameObject* front = GameObject::Create("Front", &canvasObject->GetTransform());
    front->AddComponent<Text>()->text = "front";

    // The overlay is made before the canvas that belongs beneath it, so the expected order cannot
    // come from the order of creation.
    GameObject* overlay = GameObject::Create("Overlay");
    overlay->AddComponent<Canvas>()->sortingOrder = 5;
    overlay->AddComponent<Image>()->sprite = "overlay";
    GameObject* under = GameObject::Create("Under");
    under->AddComponent<Canvas>()->sortingOrder = -1;
    under->AddComponent<Image>()->sprite = "under";
    GameObject* hidden = GameObject::Create("Hidden", &canvasObject->GetTransform());
    hidden->AddComponent<Image>()->sprite = "hidden";
    hidden->SetActive(false);

    auto list = Ui().DrawList(world);
    // Five elements exist, but the inactive one is left out of the list.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].image->sprite, "under");
    EXPECT_EQ(list[1].image->sprite, "back");
    EXPECT_EQ(list[2].text->text, "front");
    EXPECT_EQ(list[3].image->sprite, "overlay");
    EXPECT_EQ(list[3].sortingOrder, 5);
    // 1080 pixels over 540 units; the renderer gets the scale with each item, here with the text.
    EXPECT_FLOAT_EQ(list[2].pixelsPerUnit, 2.0f);
}

TEST_F(UiTest, AClickIsAPressAndReleaseInsideTheSameInteractableButton) {
    GameObject* go = Element("Attack", nullptr, {0, 0}, {100, 100}, {100, 100});  // pixels 100..300
    go->AddComponent<Image>();
    auto* button = go->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });

    // The release may be at another point than the press, as long as both are inside.
    Tap({200, 200}, {210, 190});
    EXPECT_EQ(clicks, 1);
    Tap({200, 200}, {900, 900});  // released outside
    EXPECT_EQ(clicks, 1);
    Tap({900, 900}, {200, 200});  // pressed outside
    EXPECT_EQ(clicks, 1);
    button->interactable = false;
    // Both points lie inside the button, so only the flag can stop this click.
    Tap({200, 200}, {200, 200});
    EXPECT_EQ(clicks, 1);
    button->interactable = true;
    go->SetActive(false);
    Tap({200, 200}, {200, 200});
    EXPECT_EQ(clicks, 1);
    go->SetActive(true);
    // A scripted tap within one frame counts too.
    world.GetInput().Push({InputEvent::Kind::PointerDown, {150, 150}});
    // Both events wait in the queue for one tick and are handled in order, so the release still
    // finds its press. The count goes from 1 to 2.
    world.GetInput().Push({InputEvent::Kind::PointerUp, {150, 150}});
    Tick();
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiTest, AnElementOnTopCatchesThePointerAndLabelsLetItThrough) {
    GameObject* go = Element("Throw", nullptr, {0, 0}, {100, 100}, {100, 100});
    go->AddComponent<Image>();
    int clicks = 0;
    go->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    // The label is drawn after the button's image, yet the tap goes through it to the button.
    GameObject* label = GameObject::Create("Label", &go->GetTransform());
    label->AddComponent<Text>()->text = "Throw";
    Tap({200, 200}, {200, 200});
    EXPECT_EQ(clicks, 1);

    GameObject* cover = GameObject::Create("Cover");
    // The higher sorting order puts this canvas above the button's, and its unplaced image fills
    // the screen, so it is hit first.
    cover->AddComponent<Canvas>()->sortingOrder = 10;
    cover->AddComponent<Image>()->color = Color::Clear();  // invisible, still catches
    Tap({200, 200}, {200, 200});
    EXPECT_EQ(clicks, 1);
    // An inactive element no longer takes part in hit tests, so the button gets the tap again.
    cover->SetActive(false);
    Tap({200, 200}, {200, 200});
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiTest, RemovingRunTimeListenersKeepsAuthoredOnes) {
    auto* button = Element("Fight", nullptr, {0, 0}, {10, 10})->AddComponent<Button>();
    std::vector<std::string> calls;
    button->onClick.AddPersistentListener([&] { calls.push_back("authored"); });
    button->onClick.AddListener([&] { calls.push_back("first"); });
    // Drops "first" but not the authored listener; "second" is added afterwards and so survives.
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener([&] { calls.push_back("second"); });
    // Called directly, so the test needs neither a pointer nor a tick. The authored listener runs
    // before the one added at run time.
    button->Click();
    EXPECT_EQ(calls, (std::vector<std::string>{"authored", "second"}));
    EXPECT_EQ(button->onClick.PersistentListenerCount(), 1);
    EXPECT_EQ(button->onClick.RuntimeListenerCount(), 1);

    // A copy of the button (a template's instance) keeps only what was authored.
    ClickEvent copy = button->onClick;
    EXPECT_EQ(copy.PersistentListenerCount(), 1);
    EXPECT_EQ(copy.RuntimeListenerCount(), 0);
}

TEST_F(UiTest, PointerOverUiAnswersThroughTheWorldInput) {
    // Covers 0..100 by 910..960 in canvas units, which is 0..200 by 1820..1920 in pixels, so the
    // pointer at (50, 1900) is over it.
    GameObject* go = Element("Gauge", nullptr, {0, 1}, {100, 50}, {50, -25});  // top-left corner
    auto* gauge = go->AddComponent<Image>();
    gauge->type = Image::Type::Filled;
    // The half-filled gauge must still catch the pointer at that point.
    gauge->fillAmount = 0.5f;
    world.GetInput().Push({InputEvent::Kind::PointerMove, {50, 1900}});
    Tick();
    EXPECT_TRUE(Input::IsPointerOverUi());
    world.GetInput().Push({InputEvent::Kind::PointerMove, {540, 960}});
    Tick();
    EXPECT_FALSE(Input::IsPointerOverUi());
    // With the flag off the same point that answered true counts as empty, though the gauge is
    // still there.
    gauge->raycastTarget = false;
    world.GetInput().Push({InputEvent::Kind::PointerMove, {50, 1900}});
    Tick();
    EXPECT_FALSE(Input::IsPointerOverUi());
}

TEST_F(UiTest, ADisabledButtonIsDrawnDimmedAndAScaledDownElementCatchesNothing) {
    GameObject* go = Element("Attack", nullptr, {0.5f, 0.5f}, {100, 100});
    go->AddComponent<Image>();
    auto* button = go->AddComponent<Button>();
    button->interactable = false;
    auto list = Ui().DrawList(world);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_LT(list[0].color.a, 1.0f);
    // A button that takes no presses still catches the pointer at the middle of the screen, so
    // what lies behind it is not hit.
    EXPECT_NE(Ui().Raycast(world, {540, 960}), nullptr);
    // A scale of zero leaves the element no area to hit.
    go->GetTransform().SetLocalScale({0, 0, 0});
    EXPECT_EQ(Ui().Raycast(world, {540, 960}), nullptr);
}

TEST_F(UiTest, ImageAlphaFades) {
    auto* image =
        GameObject::Create("Splash", &canvasObject->GetTransform())->AddComponent<Image>();
    Tweens::Fade(*image, 0, 0.2f);
    // Twelve ticks of 1/60 second make the 0.2 seconds of the fade. The comparison is exact, so
    // the last step must land on the end value and not just near it.
    for (int i = 0; i < 12; ++i) Tick();
    EXPECT_EQ(image->color.a, 0.0f);
}

}  // namespace
