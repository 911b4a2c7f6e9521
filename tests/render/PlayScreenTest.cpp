// The screen as a player sees it, drawn on the offscreen driver: no button of the drawing
// phase, the duel or the result under the banner at any size the window allows; a duel button
// that takes no presses dimmed as drawn, and its cooldown's sweep; the settings popup opened,
// a switch turned and the popup closed with the back key.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/Gameplay.h"
#include "battle/Player.h"
#include "battle/SkinWearer.h"
#include "content/GameplaySceneHud.h"
#include "data/Preference.h"
#include "data/Profile.h"
#include "data/SkinCatalogue.h"
#include "engine/GameObject.h"
#include "engine/GamePause.h"
#include "engine/OptionStore.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/rig/CameraBrain.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiSystem.h"
#include "scenes/Popup.h"
#include "scenes/SceneManager.h"
#include "scenes/SettingsPopup.h"
#include "sdk/ads/AdSimulator.h"
#include "tests/render/GameScreen.h"
#include "tests/support/GameInput.h"

using engine::Color;
using Kelvarro::Gameplay;
using render_test::Picture;

namespace {

struct Size {
    int width, height;
};

class PlayScreen : public ::testing::Test, protected render_test::GameScreen {
  protected:
    void Start(Size size = {540, 960}) { OpenGame(size.width, size.height); }
    void TearDown() override { CloseGame(); }
    // Next after a win, replay after a loss.
    engine::Button* ResultButton() {
        // Goes by the next button's own active flag alone, so the answer means something only once
        // the result is up; before that it falls back to the replay button.
        return Level().nextButton->GetGameObject().ActiveSelf() ? Level().nextButton.Get()
                                                                : Level().replayButton.Get();
    }
    int BannerTop() {
        const sdk::ScreenRect& r = Ads().Banner().rect;
        // The banner's rectangle is in fractions of the screen, counted from the bottom. Rounding
        // up counts a partly covered row as banner: a top edge at 0.08 of 640 rows is 51.2, which
        // gives 52.
        return static_cast<int>(std::ceil((r.y + r.height) * game->World().ScreenHeight()));
    }
    // The rows from the bottom up to which the two pictures differ anywhere (-1: nowhere), and
    // the highest row at which they do.
    static std::pair<int, int> DifferingRows(const Picture& a, const Picture& b) {
        // Rows are scanned from the bottom, so the first one that differs stays the lowest and
        // each later one raises the highest; differences in rows 100 to 180 give {100, 180}. One
        // differing pixel settles a row, hence the break. Both pictures must have the same size,
        // as only the first one's bounds are used.
        int lowest = -1, highest = -1;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                auto p = a.Pixel(x, y), q = b.Pixel(x, y);
                if (p.r == q.r && p.g == q.g && p.b == q.b) continue;
                if (lowest < 0) lowest = y;
                highest = y;
                break;
            }
        return {lowest, highest};
    }
    // No pixel the buttons draw lies under the banner: the frame with them and the frame with
    // them hidden differ only above the banner's top.
    void ExpectClearOfTheBanner(std::vector<engine::Button*> buttons, const std::string& name) {
        // No frame is stepped between the two drawings, so the game stands still and what differs
        // comes from the buttons. They must be active on entry, because they are switched back on
        // regardless of how they were.
        Picture with = Draw(name);
        for (auto* b : buttons) b->GetGameObject().SetActive(false);
        Picture without = Draw(name + "_without_buttons");
        // Switched back on before the checks below, which need the buttons in place for their
        // rectangles and the raycast.
        for (auto* b : buttons) b->GetGameObject().SetActive(true);
        auto [lowest, highest] = DifferingRows(with, without);
        // A result of -1 means that hiding the buttons changed nothing, and then the rows would
        // say nothing about the banner.
        ASSERT_GE(lowest, 0) << "the buttons were drawn";
        // This looks at the pixels of the buttons taken together, labels included; the loop below
        // looks at the layout rectangles and names the button at fault.
        EXPECT_GE(lowest, BannerTop()) << name << ": a button reaches under the banner";
        EXPECT_LT(highest, with.height) << name;
        for (auto* b : buttons) {
            engine::UiRect r = RectOf(*b);
            EXPECT_GE(r.yMin, BannerTop()) << b->GetGameObject().Name();
            EXPECT_LE(r.yMax, with.height) << b->GetGameObject().Name();
            EXPECT_GE(r.xMin, 0) << b->GetGameObject().Name();
            EXPECT_LE(r.xMax, with.width) << b->GetGameObject().Name();
            // Pressable: nothing lies over its middle.
            engine::Graphic* top = engine::UiSystem::Of(World()).Raycast(World(), r.Center());
            // The raycast may hit nothing, so null is ruled out first. The front graphic has to
            // sit on the button's own object; a hit on another object, even a child of the button,
            // fails.
            EXPECT_TRUE(top && &top->GetGameObject() == &b->GetGameObject())
                << b->GetGameObject().Name();
        }
    }
};

// Adds the size parameter to the same fixture, so that the tests needing one size only can use
// PlayScreen directly with TEST_F.
class PlayScreenAtSize : public PlayScreen, public ::testing::WithParamInterface<Size> {};

TEST_P(PlayScreenAtSize, NoButtonOfAnyPhaseLiesUnderTheBanner) {
    Start(GetParam());
    Ads().Init("test-key");
    // An ASSERT inside ShowBanner returns only from ShowBanner; this wrapper ends the test as
    // well, instead of measuring a banner that is not there.
    ASSERT_NO_FATAL_FAILURE(ShowBanner());
    Gameplay& drawing = Level();
    // The sheet and the ink gauge stay above the banner too.
    EXPECT_GE(drawing.m_Camera->WorldToScreenPoint({0, -Gameplay::DrawHalfHeight, 0}).y,
              BannerTop());
    EXPECT_GE(RectOf(*drawing.inkFillImage).yMin, BannerTop());
    EXPECT_LE(RectOf(*drawing.inkFillImage).yMax, World().ScreenHeight());
    ExpectClearOfTheBanner({drawing.refreshButton.Get(), drawing.eraseButton.Get(),
                            drawing.fightButton.Get(), drawing.settingButton.Get()},
                           "banner_drawing");

    // Created only after the drawing screen has been checked, so nothing plays the level on before
    // then. From here it carries the game into the duel and through to its end.
    autoplay = std::make_unique<Kelvarro::Autoplay>(std::nullopt, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return Level().IsReadyForWar(); }, 900));
    Frames(30);
    ExpectClearOfTheBanner({Level().throwButton.Get(), Level().attackButton.Get()}, "banner_duel");

    ASSERT_TRUE(FramesUntil([&] { return !Level().m_Played; }, 6000));
    // Dropped before the frames that let the result settle, so no automatic play goes on while the
    // screen is examined.
    autoplay.reset();
    Frames(30);
    engine::Button* result = ResultButton();
    ExpectClearOfTheBanner({result, Level().settingButton.Get()}, "banner_result");
}

// Readable at a glance, at every size the window allows: each button's label keeps a margin
// inside its button, the level number stays on screen in the duel, and the result's title
// stands out from what is behind it by at least 4.5:1.
TEST_P(PlayScreenAtSize, LabelsKeepTheirMarginsAndTheTitleReads) {
    Start(GetParam());
    // The pixels a label draws: the frame with it against the frame without it.
    auto inkOf = [&](engine::Text& label, const std::string& name) {
        // Both drawings show the same moment, as no frame runs between them. The label is switched
        // off through its component, so its button stays visible and serves as the background in
        // the second picture.
        Picture with = Draw(name);
        label.SetEnabled(false);
        Picture without = Draw(name + "_without");
        label.SetEnabled(true);
        // The box starts inside out, so the first differing pixel sets all four sides. A label
        // that draws nothing leaves xMax at -1, which the callers test for.
        int xMin = with.width, xMax = -1, yMin = with.height, yMax = -1;
        double brightest = 0, behind = 0;
        int n = 0;
        // Relative luminance as contrast ratios use it: each channel is taken from sRGB to linear
        // light and then weighted, giving 0 for black and 1 for white.
        auto luminance = [](render_test::Rgba p) {
            auto lin = [](double c) {
                c /= 255;
                return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * lin(p.r) + 0.7152 * lin(p.g) + 0.0722 * lin(p.b);
        };
        for (int y = 0; y < with.height; ++y)
            for (int x = 0; x < with.width; ++x) {
                auto p = with.Pixel(x, y), q = without.Pixel(x, y);
                if (p.r == q.r && p.g == q.g && p.b == q.b) continue;
                xMin = std::min(xMin, x), xMax = std::max(xMax, x);
                yMin = std::min(yMin, y), yMax = std::max(yMax, y);
                // The label counts by its brightest pixel, so soft glyph edges do not lower the
                // figure, while the background is averaged over the pixels the label changes. The
                // measure therefore suits light text on a darker ground; dark text on a light one
                // gives a low ratio.
                brightest = std::max(brightest, luminance(p));
                behind += luminance(q);
                ++n;
            }
        struct Ink {
            int xMin, xMax, yMin, yMax;
            double contrast;
        };
        // Without ink the mean would divide by zero; 0 is used instead and the contrast comes out
        // as 1. With a brightest pixel of 1.0, a background of 0.18 gives 1.05 / 0.23, about 4.57,
        // and meets the 4.5 limit, while 0.20 gives 4.2 and fails.
        const double back = n ? behind / n : 0;
        return Ink{xMin, xMax, yMin, yMax, (brightest + 0.05) / (back + 0.05)};
    };
    // Compares the pixels the label really changes, not its layout box, with the button's
    // rectangle. An ASSERT in here ends only this button's check, and the test goes on with the
    // next one.
    auto expectInside = [&](engine::Button& button, const std::string& name) {
        engine::Text* label = button.GetGameObject().GetComponentInChildren<engine::Text>();
        ASSERT_NE(label, nullptr) << name;
        const auto ink = inkOf(*label, name);
        const engine::UiRect r = RectOf(button);
        ASSERT_GE(ink.xMax, 0) << name << ": the label drew nothing";
        // The margin holds on each side: on a button of 200 by 80 pixels the ink must stay 16
        // pixels from the left and right edges and 8 from the top and bottom.
        const float marginX = 0.08f * r.Width(), marginY = 0.1f * r.Height();
        EXPECT_GE(ink.xMin, r.xMin + marginX) << name;
        EXPECT_LE(ink.xMax, r.xMax - marginX) << name;
        EXPECT_GE(ink.yMin, r.yMin + marginY) << name;
        EXPECT_LE(ink.yMax, r.yMax - marginY) << name;
    };
    expectInside(*Level().refreshButton, "label_refresh");
    expectInside(*Level().eraseButton, "label_erase");
    expectInside(*Level().fightButton, "label_fight");

    autoplay = std::make_unique<Kelvarro::Autoplay>(std::nullopt, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return Level().IsReadyForWar(); }, 900));
    Frames(30);
    expectInside(*Level().throwButton, "label_throw");
    expectInside(*Level().attackButton, "label_attack");
    // The level's number is still there, on screen.
    engine::Text* number = nullptr;
    // The label is found by its text, which must begin with "Level "; rfind from position 0 is a
    // prefix test. Inactive labels are passed over, and if several match, the last one is taken.
    for (engine::Text* t : Level().GetGameObject().GetComponentsInChildren<engine::Text>())
        if (t->text.rfind("Level ", 0) == 0 && t->GetGameObject().ActiveInHierarchy()) number = t;
    ASSERT_NE(number, nullptr) << "no level number in the duel";
    const auto levelInk = inkOf(*number, "label_level");
    EXPECT_GE(levelInk.xMax, 0) << "the level number is drawn";
    EXPECT_GE(levelInk.contrast, 4.5);

    ASSERT_TRUE(FramesUntil([&] { return !Level().m_Played; }, 6000));
    autoplay.reset();
    Frames(30);
    engine::Button* result = ResultButton();
    expectInside(*result, "label_result_button");
    const auto title = inkOf(*Level().resultText, "result_title");
    EXPECT_GE(title.xMax, 0) << "the title is drawn";
    EXPECT_GE(title.contrast, 4.5) << "the title against what is behind it";
}

// Runs both parameterised tests above at each size. The generated names read like 540x960, since
// test names may not hold spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Sizes, PlayScreenAtSize,
                         ::testing::Values(Size{540, 960}, Size{360, 640}, Size{720, 1280},
                                           Size{390, 844}, Size{412, 915}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// The warrior on screen is in the colours of the skin the shop sold: the pixel at the middle of
// its tunic is nearer, in hue, to that skin's tunic than to any other skin's of the catalogue.
TEST_F(PlayScreen, TheDuelDrawsTheSelectedSkinsColours) {
    Start();
    // The warrior and the duel's camera are looked up after this, once the fight is on.
    ASSERT_TRUE(Kelvarro::Testing::PlayIntoTheDuel(*game));
    auto* brain = World().FindObjectOfType<engine::CameraBrain>();
    ASSERT_TRUE(brain);
    engine::Camera* camera = brain->GetGameObject().GetComponent<engine::Camera>();
    auto* wearer = Level().player->GetGameObject().GetComponentInChildren<Kelvarro::SkinWearer>();
    ASSERT_TRUE(camera && wearer);
    const auto& catalogue = Kelvarro::SkinCatalogue::Shared();
    // Each channel becomes its share of the sum, which drops brightness: (0.8, 0.4, 0.4) and the
    // same colour at half the light both give (0.5, 0.25, 0.25). Shading on the tunic thus matters
    // less. The floor on the sum keeps a black pixel from dividing by zero.
    auto hue = [](float r, float g, float b) {
        const float sum = std::max(r + g + b, 1e-3f);
        return std::array<float, 3>{r / sum, g / sum, b / sum};
    };
    // The sum of the three differences runs from 0 for the same hue to 2 for pure colours of
    // different channels; (0.5, 0.25, 0.25) against (0.25, 0.5, 0.25) gives 0.5.
    auto apart = [](std::array<float, 3> a, std::array<float, 3> b) {
        return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]);
    };
    for (const char* name : {"Girl", "Wizard", "King", "Boy"}) {
        Kelvarro::Profile::Instance()->UnlockSkin(name);
        Kelvarro::Profile::Instance()->SetCurrentSkin(name);
        // Gives the change of skin time to reach the model before the picture is taken.
        Frames(2);
        // Projected anew for each skin, after the frames have run, since the warrior and the
        // camera may have moved meanwhile.
        const engine::Vector3 at =
            camera->WorldToScreenPoint(wearer->body.front()->GetTransform().Position());
        const render_test::Rgba p =
            Draw(std::string("skin_") + name).Pixel(static_cast<int>(at.x), static_cast<int>(at.y));
        const auto seen = hue(p.r / 255.0f, p.g / 255.0f, p.b / 255.0f);
        const Kelvarro::SkinRecord* nearest = nullptr;
        float best = 1e9f;
        // The search covers the whole catalogue, not just the four names tried, so a skin whose
        // tunic is closer in hue would win and fail the name check.
        for (const Kelvarro::SkinRecord& skin : catalogue.Skins()) {
            const float d = apart(seen, hue(skin.look.body.r, skin.look.body.g, skin.look.body.b));
            if (d < best) best = d, nearest = &skin;
        }
        ASSERT_TRUE(nearest);
        EXPECT_EQ(nearest->name, name) << "pixel " << p.r << "," << p.g << "," << p.b;
        // Being nearest is not enough: a pixel of something else also has a nearest skin, and this
        // limit rejects one that is far from all of them.
        EXPECT_LT(best, 0.08f) << name;
    }
}

TEST_F(PlayScreen, ADuelButtonThatTakesNoPressesIsDrawnDimmed) {
    Start();
    ASSERT_TRUE(Kelvarro::Testing::PlayIntoTheDuel(*game));
    Frames(60);
    engine::Button& attack = *Level().attackButton;
    // The comparison needs a button that takes presses to start from, or the picture called
    // enabled would already be dimmed.
    ASSERT_TRUE(attack.TakesPresses());
    // A point of the face clear of the label.
    engine::UiRect r = RectOf(attack);
    int x = static_cast<int>(r.xMin + r.Width() * 0.1f), y = static_cast<int>(r.Center().y);

    Picture enabled = Draw("button_enabled");
    // Hiding the button uncovers what lies behind it, which is needed below because the dimmed
    // face is partly see-through. No frame runs between the drawings, so that background stays the
    // same.
    attack.GetGameObject().SetActive(false);
    Picture behind = Draw("button_hidden");
    attack.GetGameObject().SetActive(true);
    struct Case {
        const char* what;
        std::function<void(bool)> takePresses;
    };
    // Two separate switches stop a button from taking presses, and both have to look the same to
    // the player.
    const Case cases[] = {{"component disabled", [&](bool on) { attack.SetEnabled(on); }},
                          {"not interactable", [&](bool on) { attack.SetInteractable(on); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.takePresses(false);
        Picture dimmed = Draw(std::string("button_dimmed_") + c.what);
        // Switched back before the comparisons, so the next case starts from a working button
        // whatever this one finds.
        c.takePresses(true);
        auto e = enabled.Pixel(x, y), d = dimmed.Pixel(x, y), b = behind.Pixel(x, y);
        // The three channel differences are added up, so the change must be plain to see and not
        // just a rounding of colours.
        EXPECT_GT(std::abs(e.r - d.r) + std::abs(e.g - d.g) + std::abs(e.b - d.b), 60)
            << "enabled and dimmed look alike";
        // Dimmed: the face darkened to 78 % and half seen through, over what lies behind.
        auto expect = [](int face, int back) { return 0.5f * back + 0.5f * 0.784f * face; };
        // A face value of 200 over a background of 100 should come out as 50 + 78.4 = 128.4, and
        // anything from 117 to 140 is accepted. Checking the channels one by one also catches a
        // tint that a sum would hide.
        EXPECT_NEAR(d.r, expect(e.r, b.r), 12);
        EXPECT_NEAR(d.g, expect(e.g, b.g), 12);
        EXPECT_NEAR(d.b, expect(e.b, b.b), 12);
    }
}

TEST_F(PlayScreen, TheCooldownSweepsOverTheAttackButtonAndRunsOut) {
    Start();
    ASSERT_TRUE(Kelvarro::Testing::PlayIntoTheDuel(*game));
    Frames(10);
    engine::Button& attack = *Level().attackButton;
    Tap(attack);
    // The tap must have started the cooldown; otherwise the waits below would measure nothing.
    ASSERT_FALSE(attack.TakesPresses());
    // Half way through the cooldown the sweep covers the right half (it runs out clockwise
    // from the top), the left half shows the dimmed face.
    auto* sweep = attack.GetGameObject().GetComponentInChildren<Kelvarro::Content::CooldownSweep>();
    ASSERT_NE(sweep, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return sweep->Remaining() <= 0.5f; }, 600));
    // The wait ends at the first frame at or below one half; this makes sure it did not overshoot
    // so far that the picture no longer shows a sweep near its middle.
    ASSERT_GT(sweep->Remaining(), 0.3f);
    Frames(1);
    engine::UiRect r = RectOf(attack);
    // Both samples lie at this height, a fifth of the button above its middle, and 15 % in from
    // either side. They mirror each other, so a difference between them comes from the sweep and
    // not from the face.
    int y = static_cast<int>(r.Center().y + r.Height() * 0.2f);
    Picture p = Draw("cooldown_half");
    auto left = p.Pixel(static_cast<int>(r.xMin + r.Width() * 0.15f), y);
    auto right = p.Pixel(static_cast<int>(r.xMax - r.Width() * 0.15f), y);
    // Each side is the sum of its three channels, and the right one must be lower by more than 40.
    EXPECT_LT(right.r + right.g + right.b + 40, left.r + left.g + left.b) << "the sweep is dark";
    ASSERT_TRUE(FramesUntil([&] { return attack.TakesPresses(); }, 600));
    Frames(1);
    Picture ready = Draw("cooldown_over");
    // The same two points again: with the sweep gone the sides should match to within 40, so a
    // remnant over one of them shows up.
    auto l = ready.Pixel(static_cast<int>(r.xMin + r.Width() * 0.15f), y);
    auto rr = ready.Pixel(static_cast<int>(r.xMax - r.Width() * 0.15f), y);
    EXPECT_NEAR(l.r + l.g + l.b, rr.r + rr.g + rr.b, 40) << "no sweep once it is ready";
}

TEST_F(PlayScreen, TheSettingsPopupOpensTurnsASwitchAndClosesWithTheBackKey) {
    Start();
    Kelvarro::SettingsPopup* popup = Kelvarro::Testing::OpenSettings(*game);
    ASSERT_NE(popup, nullptr);
    // Lets the opening animation play before the card's rectangle is read, because the sample
    // points below are fixed from it.
    Frames(30);
    engine::Toggle& sfx = *popup->sfxToggle;
    ASSERT_TRUE(popup->animation);
    engine::UiRect card = RectOf(*popup->animation);  // it pops the card
    const Color cardColor{0.97f, 0.95f, 0.89f};
    Picture open = Draw("settings_open");
    // A point 20 pixels inside the card's left edge at half its height. It is kept and read again
    // after closing, where it must no longer show the card.
    int cardX = static_cast<int>(card.xMin + 20), cardY = static_cast<int>(card.Center().y);
    EXPECT_TRUE(render_test::IsNear(open.Pixel(cardX, cardY), cardColor, 12));
    engine::UiRect track = RectOf(sfx);
    // Reads the same point of the switch in both pictures, three pixels above its lower edge in
    // the middle, so that only the track's colour changes between on and off.
    auto trackPixel = [&](const Picture& p) {
        return p.Pixel(static_cast<int>(track.Center().x), static_cast<int>(track.yMin + 3));
    };
    EXPECT_TRUE(render_test::IsNear(trackPixel(open), sfx.onColor, 16));

    Tap(sfx);
    Frames(2);
    EXPECT_FALSE(Kelvarro::Preference::Instance()->SfxOn());
    // A second store opened on the file reads what was written to disk, not what the running game
    // holds in memory. The fallback of 1 means that a missing entry fails the check too.
    engine::OptionStore stored((dir.Path() / engine::OptionStore::FileName).string());
    EXPECT_EQ(stored.GetInt(Kelvarro::Preference::OptionSfx, 1), 0) << "stored at once";
    EXPECT_TRUE(render_test::IsNear(trackPixel(Draw("settings_sfx_off")), sfx.offColor, 16));

    engine::InputEvent back{engine::InputEvent::Kind::KeyDown};
    back.key = engine::KeyCode::Escape;
    World().GetInput().Push(back);
    // The press gets a frame of its own before the release is pushed, so the game sees the key go
    // down and come up separately.
    Frames(1);
    back.kind = engine::InputEvent::Kind::KeyUp;
    World().GetInput().Push(back);
    ASSERT_TRUE(FramesUntil(
        [] { return Kelvarro::SceneManager::Instance()->VisiblePopupNames().empty(); }, 120));
    Frames(40);  // the shield has faded
    Picture closed = Draw("settings_closed");
    EXPECT_FALSE(render_test::IsNear(closed.Pixel(cardX, cardY), cardColor, 12));
    // The popup has to take its pause reason with it when it closes; one left behind would keep
    // this list from being empty.
    EXPECT_TRUE(engine::GamePause::Of(World()).Reasons().empty()) << "the game plays again";
}

}  // namespace
