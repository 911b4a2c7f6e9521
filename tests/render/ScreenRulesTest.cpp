// What a player reads and presses, on every screen of the game and every portrait shape from
// 9:16 to 9:21, with and without a phone's insets: a walk over what the UI draws checks that
// every text is at least 12 CSS pixels and on one line in its box, every control at least 44
// CSS pixels, no text touching a control it is not part of (and a switch's label well apart),
// everything inside the safe area, refresh and erase alike, and the result's buttons on their
// card below the warriors; the advertisements (the banner, an interstitial, a rewarded video)
// keep their texts and controls inside the phone's insets too. The window's width is its width
// in CSS pixels here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/ServiceOverlays.h"
#include "battle/Enemy.h"
#include "battle/Gameplay.h"
#include "battle/Player.h"
#include "data/Profile.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiSystem.h"
#include "platform/sdl/RenderSystem.h"
#include "platform/sdl/SceneDrawer.h"
#include "scenes/SceneID.h"
#include "scenes/SceneManager.h"
#include "scenes/ShopPopup.h"
#include "sdk/ads/AdSimulator.h"
#include "sdk/java/Toasts.h"
#include "sdk/store/StoreSimulator.h"
#include "services/GameServices.h"
#include "services/Purchases.h"
#include "tests/render/GameScreen.h"
#include "tests/support/GameInput.h"

using engine::UiRect;
using Kelvarro::Gameplay;

namespace {

struct Shape {
    const char* name;
    int width, height;
    engine::ScreenInsets system;  // a phone's notch and gesture bar, in pixels
};

constexpr float MinTextPx = 12, MinControlPx = 44, SwitchGapPx = 8;

UiRect Bounds(const std::array<engine::Vector2, 4>& corners) {
    UiRect r{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const auto& p : corners) {
        r.xMin = std::min(r.xMin, p.x), r.xMax = std::max(r.xMax, p.x);
        r.yMin = std::min(r.yMin, p.y), r.yMax = std::max(r.yMax, p.y);
    }
    return r;
}

bool Overlap(const UiRect& a, const UiRect& b, float gap = 0) {
    return a.xMin < b.xMax + gap && b.xMin < a.xMax + gap && a.yMin < b.yMax + gap &&
           b.yMin < a.yMax + gap;
}

bool Inside(const UiRect& inner, const UiRect& outer) {
    const float e = 0.5f;  // rounding of a pixel
    return inner.xMin >= outer.xMin - e && inner.xMax <= outer.xMax + e &&
           inner.yMin >= outer.yMin - e && inner.yMax <= outer.yMax + e;
}

std::string Describe(const UiRect& r) {
    return "[" + std::to_string(static_cast<int>(r.xMin)) + "," +
           std::to_string(static_cast<int>(r.yMin)) + " - " +
           std::to_string(static_cast<int>(r.xMax)) + "," +
           std::to_string(static_cast<int>(r.yMax)) + "]";
}

class ScreenRules : public ::testing::TestWithParam<Shape>, protected render_test::GameScreen {
  protected:
    void SetUp() override {
        engine::Application::SetHeadless(true);
        Kelvarro::GameServices::InstallAdSimulator(1.0, 7);
        Kelvarro::GameServices::InstallStoreSimulator(0, 7);
        const Shape& s = GetParam();
        OpenGame(s.width, s.height, [&] {
            Kelvarro::GameServices::Create();
            Ui().SetInsets(engine::InsetSource::System, s.system);
            render->SetOverlayPainter(Kelvarro::DrawServiceOverlays);  // in the frames left behind
        });
    }
    void TearDown() override {
        CloseGame();
        sdk::java::Toasts::Clear();
        engine::Application::SetHeadless(false);
    }
    static render_test::OffscreenWindow& OffscreenWindow() {
        return render_test::OffscreenWindow::Get();
    }
    engine::UiSystem& Ui() { return engine::UiSystem::Of(World()); }

    // The rules over everything the UI draws now; `screen` names it in failures. The frame is
    // drawn too, left as `screen`.png with KELVARRO_RENDER_DUMP.
    void Check(const std::string& screen) {
        SCOPED_TRACE(screen);
        Draw(std::string(GetParam().name) + "_" + screen);
        const UiRect safe = Ui().SafeArea(World());
        struct Control {
            const engine::Button* button;
            UiRect rect;
            int layer;
        };
        std::vector<Control> controls;
        struct Label {
            const engine::Text* text;
            UiRect ink;
            int layer;
        };
        std::vector<Label> labels;
        platform::sdl::TextCache& fonts = OffscreenWindow().Renderer().Text();
        for (const engine::UiDrawItem& item : Ui().DrawList(World())) {
            const engine::GameObject& go = item.graphic->GetGameObject();
            if (item.image) {
                const auto* button = go.GetComponent<engine::Button>();
                if (!button || item.graphic != go.GetComponent<engine::Image>()) continue;
                const UiRect r = Bounds(item.corners);
                controls.push_back({button, r, item.sortingOrder});
                EXPECT_GE(std::min(r.Width(), r.Height()), MinControlPx - 0.5f)
                    << go.Name() << " is too small to press " << Describe(r);
                EXPECT_TRUE(Inside(r, safe)) << go.Name() << " " << Describe(r)
                                             << " outside the safe area " << Describe(safe);
                continue;
            }
            if (item.text->text.empty()) continue;
            const platform::sdl::TextFit fit = platform::sdl::FitText(fonts, item);
            const std::string what = "\"" + item.text->text + "\"";
            EXPECT_GE(fit.pixelSize, MinTextPx) << what << " is too small to read";
            EXPECT_EQ(fit.wrapWidth, 0) << what << " does not fit its box on one line";
            // Where its letters go, as drawn: its picture placed by the alignment, in the box.
            const UiRect& box = item.localRect;
            const float ppu = item.pixelsPerUnit;
            const float w = fit.width / ppu, h = fit.height / ppu;
            float x = box.xMin;
            if (item.text->alignment == engine::Text::Alignment::Center)
                x = box.xMin + (box.Width() - w) / 2;
            if (item.text->alignment == engine::Text::Alignment::Right) x = box.xMax - w;
            const float y = box.yMin + (box.Height() - h) / 2;
            // The picture's line height has room above and below the letters: a fifth of it.
            const float pad = h * 0.2f;
            const UiRect ink = Bounds(
                {item.toScreen.Apply({x, y + pad}), item.toScreen.Apply({x + w, y + pad}),
                 item.toScreen.Apply({x + w, y + h - pad}), item.toScreen.Apply({x, y + h - pad})});
            labels.push_back({item.text, ink, item.sortingOrder});
            EXPECT_TRUE(Inside(ink, safe))
                << what << " " << Describe(ink) << " outside the safe area";
        }
        // No text touches a control it is not part of, on its own layer; a switch's label
        // keeps its distance.
        for (const Label& l : labels)
            for (const Control& c : controls) {
                if (l.layer != c.layer) continue;
                if (l.text->GetTransform().IsChildOf(c.button->GetTransform())) continue;
                const bool isSwitch = dynamic_cast<const engine::Toggle*>(c.button) != nullptr;
                EXPECT_FALSE(Overlap(l.ink, c.rect, isSwitch ? SwitchGapPx : 0))
                    << "\"" << l.text->text << "\" " << Describe(l.ink) << " touches "
                    << c.button->GetGameObject().Name() << " " << Describe(c.rect);
            }
    }

    // What the phone's overlays draw now (advertisements, banner, messages): their texts and
    // controls inside the phone's insets (a full-screen advertisement covers the banner, so
    // only the system's count), the banner above the gesture bar.
    void CheckOverlays(const std::string& screen) {
        SCOPED_TRACE(screen);
        const Shape& s = GetParam();
        Draw(std::string(s.name) + "_" + screen);
        const UiRect insets{s.system.left, s.system.bottom, s.width - s.system.right,
                            s.height - s.system.top};
        const Kelvarro::OverlayDraws drawn =
            Kelvarro::ServiceOverlayDraws(OffscreenWindow().Renderer(), s.width, s.height);
        int texts = 0;
        for (const auto& d : drawn.draws)
            if (d.isText && !d.text.text.empty()) {
                ++texts;
                const std::string what = "\"" + d.text.text + "\"";
                EXPECT_GE(d.text.pixelSize, MinTextPx) << what;
                const UiRect box{d.text.x, d.text.y, d.text.x + d.text.width,
                                 d.text.y + d.text.height};
                EXPECT_TRUE(Inside(box, insets)) << what << " " << Describe(box);
            }
        EXPECT_GT(texts, 0);
        for (const UiRect& r : drawn.controls) {
            EXPECT_GE(std::min(r.Width(), r.Height()), MinControlPx - 0.5f) << Describe(r);
            EXPECT_TRUE(Inside(r, insets)) << "a control " << Describe(r) << " outside the insets";
        }
        if (Ads().Banner().visible) {
            const sdk::ScreenRect& b = Ads().Banner().rect;
            const UiRect banner{b.x * s.width, b.y * s.height, (b.x + b.width) * s.width,
                                (b.y + b.height) * s.height};
            EXPECT_TRUE(Inside(banner, insets)) << "the banner " << Describe(banner);
        }
    }

    // The warriors as they stand, on the screen: the player's first.
    std::vector<UiRect> Warriors() {
        engine::Camera* eye = nullptr;
        for (engine::Camera* c : engine::Camera::DrawOrder(World()))
            if (!c->orthographic && !c->targetTexture) eye = c;
        std::vector<UiRect> out;
        if (!eye) return out;
        for (const engine::Component* w :
             {static_cast<const engine::Component*>(Level().player.Get()),
              static_cast<const engine::Component*>(Level().enemy.Get())}) {
            const engine::Vector3 feet = w->GetTransform().Position();
            UiRect r{1e9f, 1e9f, -1e9f, -1e9f};
            for (float dx : {-0.5f, 0.5f})
                for (float dy : {0.0f, 2.2f})
                    for (float dz : {-0.3f, 0.3f}) {
                        const engine::Vector3 p =
                            eye->WorldToScreenPoint(feet + engine::Vector3{dx, dy, dz});
                        r.xMin = std::min(r.xMin, p.x), r.xMax = std::max(r.xMax, p.x);
                        r.yMin = std::min(r.yMin, p.y), r.yMax = std::max(r.yMax, p.y);
                    }
            out.push_back(r);
        }
        return out;
    }
    // The result's buttons on their card and off the warriors; after a win, the whole card
    // below the winner, who stands in full view.
    void CheckResultBelowTheWarriors(const std::string& screen, bool won) {
        SCOPED_TRACE(screen);
        const auto* card = Level().resultText->GetTransform().Parent();
        ASSERT_TRUE(card);
        const UiRect back = Ui().ScreenRect(World(), card->GetGameObject());
        EXPECT_TRUE(card->GetGameObject().GetComponent<engine::Image>()->Enabled())
            << "the card shows with the result";
        if (won && !Warriors().empty()) {
            EXPECT_FALSE(Overlap(back, Warriors().front()))
                << "the card " << Describe(back) << " over the winner " << Describe(Warriors()[0]);
        }
        for (engine::Button* b : card->GetGameObject().GetComponentsInChildren<engine::Button>()) {
            const UiRect r = RectOf(*b);
            EXPECT_TRUE(Inside(r, back)) << b->GetGameObject().Name() << " off its card";
            for (const UiRect& w : Warriors())
                EXPECT_FALSE(Overlap(r, w)) << b->GetGameObject().Name() << " " << Describe(r)
                                            << " over a warrior " << Describe(w);
        }
    }
    engine::Button* Named(const std::string& name) {
        engine::Button* found = nullptr;
        auto look = [&](engine::Scene& scene) {
            for (engine::GameObject* root : scene.GetRootGameObjects())
                for (engine::Button* b : root->GetComponentsInChildren<engine::Button>())
                    if (b->GetGameObject().Name() == name) found = b;
        };
        for (int i = 0; i < World().SceneCount(); ++i) look(*World().GetSceneAt(i));
        look(World().DontDestroyOnLoadScene());
        return found;
    }
};

TEST_P(ScreenRules, HoldOnEveryScreen) {
    // The drawing, with the largest count of coins there is.
    Kelvarro::Profile::Instance()->SetCoinAmount(std::numeric_limits<int32_t>::max());
    Frames(60);  // the counter has rolled up
    Check("drawing");
    // Refresh and erase are one pair.
    EXPECT_EQ(RectOf(*Level().refreshButton).Width(), RectOf(*Level().eraseButton).Width());
    EXPECT_EQ(RectOf(*Level().refreshButton).Height(), RectOf(*Level().eraseButton).Height());
    EXPECT_EQ(Level().refreshButton->GetComponentInChildren<engine::Text>()->fontSize,
              Level().eraseButton->GetComponentInChildren<engine::Text>()->fontSize);
    // A banner takes the bottom of the screen: everything moves up, and the rules still hold.
    ASSERT_NO_FATAL_FAILURE(ShowBanner());
    Check("drawing_banner");
    CheckOverlays("banner");
    // It stays for the screens that follow, as it does in play.

    // An interstitial over it all, once its close shows.
    Ads().LoadInterstitial();
    ASSERT_TRUE(FramesUntil([&] { return Ads().IsInterstitialReady(); }, 300));
    Ads().ShowInterstitial("ScreenRules");
    ASSERT_TRUE(FramesUntil([&] { return Ads().Overlay().closeAvailable; }, 300));
    CheckOverlays("interstitial");
    ASSERT_TRUE(Ads().PressClose());
    Frames(2);

    // The shop, with a Buy the coins cannot pay for, and the store's sheet over it.
    Kelvarro::Profile::Instance()->SetCoinAmount(130);
    Tap(*Named("shopButton"));
    Frames(40);
    Check("shop");
    // A Buy the coins cannot pay for is dimmed and says what is missing, in its own colour.
    const engine::Button& dear = *Named("buy:Pirate");
    const engine::Text& missing = *dear.GetComponentInChildren<engine::Text>();
    EXPECT_FALSE(dear.TakesPresses());
    EXPECT_EQ(missing.text, "Need 120");  // 250 for 130
    EXPECT_FALSE(missing.dimsWithButton);
    Tap(*Named("buy:NoAds"));
    Frames(2);
    Check("store_sheet");
    Tap(*Named("storeConfirm"));
    Frames(2);
    ASSERT_TRUE(Kelvarro::Profile::Instance()->Vip());
    Kelvarro::Profile::Instance()->SetVip(false);  // as if the game had lost track of it
    Frames(2);
    Tap(*Named("buy:NoAds"));
    Frames(2);
    Check("store_sheet_owned");
    Tap(*Named("storeConfirm"));
    Frames(2);
    Kelvarro::SceneManager::Instance()->ClosePopup();
    Frames(40);

    // The settings, and what Restore purchases says.
    ASSERT_TRUE(Kelvarro::Testing::OpenSettings(*game));
    Tap(*Named("restoreButton"));
    Frames(2);
    Check("settings");
    CheckOverlays("settings_message");
    Kelvarro::SceneManager::Instance()->ClosePopup();
    Frames(40);

    // The duel, then a win with its coins and x2, then a loss.
    ASSERT_TRUE(Kelvarro::Testing::PlayIntoTheDuel(*game));
    Frames(30);
    Check("duel");
    Level().enemy->Dead();
    Frames(120);
    Check("win");
    CheckResultBelowTheWarriors("win", true);
    // The x2's video as it plays.
    engine::Button& twice = *Named("doubleButton");
    ASSERT_TRUE(FramesUntil([&] { return twice.TakesPresses(); }, 600));
    Tap(twice);
    ASSERT_TRUE(FramesUntil([&] { return Ads().Overlay().kind != sdk::AdKind::None; }, 300));
    Frames(30);
    CheckOverlays("rewarded_video");
    ASSERT_TRUE(FramesUntil([&] { return Ads().Overlay().kind == sdk::AdKind::None; }, 900));
    Frames(30);
    Tap(*Level().nextButton);
    ASSERT_TRUE(FramesUntil([&] { return Gameplay::Instance() && Level().HasStarted(); }, 120));
    ASSERT_TRUE(Kelvarro::Testing::PlayIntoTheDuel(*game));
    Level().player->Dead();
    Frames(120);
    Check("loss");
    CheckResultBelowTheWarriors("loss", false);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenRules,
                         ::testing::Values(Shape{"9x16", 360, 640, {}}, Shape{"9x19", 360, 760, {}},
                                           Shape{"9x21", 360, 840, {}},
                                           Shape{"390x844", 390, 844, {}},
                                           Shape{"412x915", 412, 915, {}},
                                           // A notch and a gesture bar.
                                           Shape{"9x20_insets", 360, 800, {0, 24, 0, 36}},
                                           Shape{"412x915_insets", 412, 915, {0, 34, 0, 47}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
