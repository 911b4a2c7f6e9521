// How a button shows whether it takes presses, a press that something covering the game
// cancelled, and the switch.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/GamePause.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiSystem.h"

using namespace engine;

namespace {

// The 540 by 960 screen makes one canvas unit one pixel, so sizes given to Make can be read as
// screen positions. Each test gets its own world with one canvas.
struct ButtonStateTest : ::testing::Test {
    World world;
    GameObject* canvas = nullptr;

    ButtonStateTest() {
        world.SetScreenSize(540, 960);
        canvas = GameObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
    }
    // Adds the image before the button type B and hangs the label below it, so the draw list gives
    // the face first and the label second, as Drawn expects. B may be Button or a type such as
    // Toggle.
    template <class B = Button>
    B* Make(const char* name) {
        GameObject* go = GameObject::Create(name, &canvas->GetTransform());
        ui::Place(*go).Anchored({0.5f, 0.5f}, {200, 100});
        go->AddComponent<Image>()->color = {0.8f, 0.3f, 0.2f, 1};
        GameObject* label = GameObject::Create("Label", &go->GetTransform());
        label->AddComponent<Text>()->text = name;
        return go->AddComponent<B>();
    }
    // The colours the renderer is handed, image first, then the label.
    std::vector<Color> Drawn() {
        std::vector<Color> out;
        for (auto& item : UiSystem::Of(world).DrawList(world)) out.push_back(item.color);
        return out;
    }
    void Tick() {
        world.GetManualClock()->Advance(1.0 / 60);
        world.Tick();
    }
    // Aims at the middle of the screen, (270, 480), where Make centres what it builds. It ticks by
    // itself, so a Down followed by an Up falls into two frames.
    void Press(FingerPhase phase) {
        world.GetInput().PushFinger(phase, {270, 480});
        Tick();
    }
};

TEST_F(ButtonStateTest, AButtonThatTakesNoPressesIsDimmedWhateverStopsIt) {
    struct Case {
        const char* what;
        std::function<void(Button&)> stop;
    };
    const Case cases[] = {
        {"not interactable", [](Button& b) { b.SetInteractable(false); }},
        {"component disabled", [](Button& b) { b.SetEnabled(false); }},
        {"both",
         [](Button& b) {
             b.SetEnabled(false);
             b.SetInteractable(false);
         }},
    };
    // Stopped both ways at once, a button must still pass the same limits as with one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Button* button = Make(c.what);
        const std::vector<Color> enabled = Drawn();
        ASSERT_EQ(enabled.size(), 2u);
        c.stop(*button);
        const std::vector<Color> dimmed = Drawn();
        ASSERT_EQ(dimmed.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {  // the face and the label
            // The face starts at alpha 1, so it must end below 0.6; its red must also drop below
            // 0.8, so fading alone is not enough.
            EXPECT_LT(dimmed[i].a, enabled[i].a * 0.6f);
            EXPECT_LT(dimmed[i].r, enabled[i].r);
        }
        EXPECT_FALSE(button->TakesPresses());
        // The button goes and a frame passes before the next case, which again expects exactly two
        // items in the draw list.
        Destroy(&button->GetGameObject());
        Tick();
    }
}

TEST_F(ButtonStateTest, APressCancelledByAnAdvertisementIsNoClick) {
    Button* button = Make("Next");
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    Press(FingerPhase::Down);
    // The pause falls between Down and Up and lasts one tick. It is lifted before the release, so
    // the Up reaches a running game and still must not complete the old press.
    GamePause::Of(world).Set(PauseReason::Advertisement, true);
    Tick();
    GamePause::Of(world).Set(PauseReason::Advertisement, false);
    Press(FingerPhase::Up);
    EXPECT_EQ(clicks, 0);
    Press(FingerPhase::Down);
    Press(FingerPhase::Up);
    EXPECT_EQ(clicks, 1) << "the next press is a click again";
}

TEST_F(ButtonStateTest, ASwitchTurnsOverAtEachClickAndShowsItsState) {
    Toggle* toggle = Make<Toggle>("Sfx");
    GameObject* knobObject = GameObject::Create("Knob", &toggle->GetTransform());
    // The toggle places the knob and colours the track through these two pointers, so they are set
    // before its state changes.
    toggle->knob = &ui::Place(*knobObject).Anchored({0, 0.5f}, {40, 40});
    toggle->track = toggle->GetComponent<Image>();
    std::vector<bool> heard;
    toggle->AddValueChangedListener([&](bool on) { heard.push_back(on); });
    // Turns the switch on without telling the listener, so heard stays empty until the first
    // click.
    toggle->SetIsOnWithoutNotify(true);
    // Asks the layout afresh at each call, so it sees where the knob stands now.
    auto knobX = [&] { return UiSystem::Of(world).ScreenRect(world, *knobObject).Center().x; };
    const float onX = knobX();
    // The switch is 200 wide around 270, from 170 to 370, so a knob centre beyond 270 lies in its
    // right half.
    EXPECT_GT(onX, 270) << "on: the knob at the right end";
    EXPECT_EQ(toggle->track->color, toggle->onColor);

    Press(FingerPhase::Down);
    Press(FingerPhase::Up);
    EXPECT_FALSE(toggle->isOn);
    EXPECT_LT(knobX(), 270);
    EXPECT_EQ(toggle->track->color, toggle->offColor);
    toggle->SetIsOn(false);  // no change, nothing heard
    toggle->SetInteractable(false);
    Press(FingerPhase::Down);
    Press(FingerPhase::Up);
    EXPECT_FALSE(toggle->isOn) << "a switch that takes no presses stays";
    toggle->SetInteractable(true);
    // Click goes to the toggle without a pointer event and turns it back on.
    toggle->Click();
    // Two entries: false from the first tap, true from Click. The silent set, the set to the same
    // value and the refused tap add none.
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));
    EXPECT_FLOAT_EQ(knobX(), onX);
}

}  // namespace
