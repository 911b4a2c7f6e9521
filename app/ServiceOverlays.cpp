/*
 * Turns the state of the ad simulator and the current toast into one ordered list of quads and
 * texts, then replays that list on the renderer. ServiceOverlayDraws decides what is up, and the
 * helpers append to the same OverlayDraws, so append order is paint order: banner, advertisement,
 * toast on top. Positions mostly come from fractions of the picture, paddings and text sizes from
 * `unit`. Building the list still needs the renderer, because a toast is sized from its measured
 * text.
 */
#include "app/ServiceOverlays.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/World.h"
#include "platform/sdl/GlRenderer.h"
#include "sdk/Services.h"
#include "sdk/ads/AdSimulator.h"
#include "sdk/java/Toasts.h"
#include "sdk/store/StoreSimulator.h"

namespace Kelvarro {

using engine::Color;
using platform::sdl::GlRenderer;
using platform::sdl::TextDraw;
using platform::sdl::UiQuad;

namespace {

UiQuad Rect(float x, float y, float w, float h, Color color, float radius = 0) {
    UiQuad q;
    q.x = x;
    q.y = y;
    q.width = w;
    q.height = h;
    q.color = color;
    q.radius = radius;
    return q;
}

void Text(OverlayDraws& out, const std::string& text, float x, float y, float w, float h, int size,
          Color color, bool bold = true) {
    TextDraw t;
    t.text = text;
    t.x = x;
    t.y = y;
    t.width = w;
    t.height = h;
    t.pixelSize = size;
    t.bold = bold;
    t.color = color;
    // The banner's line and the toast fill their own TextDraw and leave the shadow at its default.
    t.shadow = true;
    out.Add(t);
}

void DrawAdvertisement(OverlayDraws& r, const sdk::AdOverlayView& ad, float W, float H,
                       float unit) {
    bool rewarded = ad.kind == sdk::AdKind::RewardedVideo;
    // The advertisement covers the game: a deep backdrop and a card with the product.
    UiQuad back = Rect(0, 0, W, H, {0.08f, 0.06f, 0.16f, 1});
    back.gradient = true;
    back.bottomColor = {0.22f, 0.1f, 0.3f, 1};
    r.Add(back);
    Text(r, rewarded ? "REWARDED VIDEO" : "ADVERTISEMENT", 0, H * 0.8f, W, 60 * unit,
         static_cast<int>(26 * unit), {1, 1, 1, 0.6f});
    float cw = W * 0.78f, ch = H * 0.36f, cx = (W - cw) / 2, cy = H * 0.36f;
    // Added before the card and 8 units off it, so only a rim shows as the card's shadow.
    r.Add(Rect(cx, cy - 8 * unit, cw, ch, {0, 0, 0, 0.35f}, 28 * unit));
    UiQuad card = Rect(cx, cy, cw, ch, {1, 0.78f, 0.25f, 1}, 28 * unit);
    card.gradient = true;
    card.bottomColor = {0.95f, 0.45f, 0.2f, 1};
    r.Add(card);
    Text(r, "Kelvarro Pro", cx, cy + ch * 0.55f, cw, ch * 0.3f, static_cast<int>(48 * unit),
         Color::White());
    Text(r, "Ink that never runs dry", cx, cy + ch * 0.25f, cw, ch * 0.2f,
         static_cast<int>(24 * unit), {1, 1, 1, 0.9f}, false);

    // How far the video (or the advertisement's time on screen) has got.
    if (ad.duration > 0) {
        // The check above keeps this from dividing by zero; 12 s of 30 gives 0.4, and a late clock
        // stays at 1.
        float progress = std::clamp(ad.elapsed / ad.duration, 0.0f, 1.0f);
        float bw = W * 0.7f, bh = 12 * unit, bx = (W - bw) / 2, by = H * 0.18f;
        r.Add(Rect(bx, by, bw, bh, {1, 1, 1, 0.2f}, bh / 2));
        UiQuad fill = Rect(bx, by, bw, bh, {1, 0.8f, 0.3f, 1}, bh / 2);
        // The quad keeps the whole bar's size; fillAmount alone sets how much of it shows.
        fill.fill = platform::sdl::FillMethod::Horizontal;
        fill.fillAmount = progress;
        r.Add(fill);
        if (rewarded && !ad.videoEnded) {
            // Rounded up, so 17.7 s left reads 18 and 0 never shows while time remains; the max
            // stops a negative count if the clock passes the duration before videoEnded is set.
            int left = static_cast<int>(std::ceil(std::max(0.0f, ad.duration - ad.elapsed)));
            Text(r, "Reward in " + std::to_string(left) + " s", 0, by + bh + 6 * unit, W, 40 * unit,
                 static_cast<int>(20 * unit), Color::White(), false);
        } else if (rewarded) {
            Text(r, "Reward earned!", 0, by + bh + 6 * unit, W, 40 * unit,
                 static_cast<int>(24 * unit), {1, 0.9f, 0.4f, 1});
        }
    }
    if (ad.closeAvailable) {
        const sdk::ScreenRect& c = ad.closeButton;
        // The largest square that fits the button's rectangle, centred in it: 129.6 by 115.2
        // pixels gives a disc of 115.2, moved 7.2 to the right.
        float size = std::min(c.width * W, c.height * H);
        float x = c.x * W + (c.width * W - size) / 2, y = c.y * H + (c.height * H - size) / 2;
        r.Add(Rect(x, y, size, size, {1, 1, 1, 0.9f}, size / 2));
        // Records the whole rectangle rather than the smaller disc, as two corners and not as
        // corner and size.
        r.controls.push_back({c.x * W, c.y * H, (c.x + c.width) * W, (c.y + c.height) * H});
        Text(r, "X", x, y, size, size, static_cast<int>(size * 0.55f), {0.15f, 0.1f, 0.25f, 1});
    }
}

void DrawBanner(OverlayDraws& r, const sdk::BannerView& banner, float W, float H, float unit) {
    const sdk::ScreenRect& b = banner.rect;
    float x = b.x * W, y = b.y * H, w = b.width * W, h = b.height * H;
    r.controls.push_back({x, y, x + w, y + h});  // a press on it is the banner's
    UiQuad strip = Rect(x, y, w, h, {0.98f, 0.98f, 1, 1});
    strip.gradient = true;
    strip.bottomColor = {0.86f, 0.88f, 0.95f, 1};
    r.Add(strip);
    r.Add(
        Rect(x + 6 * unit, y + h - 30 * unit, 42 * unit, 26 * unit, {1, 0.75f, 0.1f, 1}, 5 * unit));
    Text(r, "Ad", x + 6 * unit, y + h - 30 * unit, 42 * unit, 26 * unit,
         static_cast<int>(18 * unit), {0.2f, 0.15f, 0.05f, 1});
    TextDraw t;
    t.text = "Kelvarro Pro: new skins every week";
    t.x = x;
    t.y = y;
    t.width = w;
    t.height = h;
    // Follows the strip's height up to a cap: with unit 2, a height of 100 gives 36 and a height
    // of 150 stops at 44.
    t.pixelSize = static_cast<int>(std::min(h * 0.36f, 22 * unit));
    t.bold = true;
    t.color = {0.2f, 0.25f, 0.45f, 1};
    r.Add(t);
}

void DrawToast(OverlayDraws& r, GlRenderer& renderer, const sdk::java::Toasts::Message& m, float W,
               float H, float unit, float now) {
    // Fades in and out over a fifth of a second, like the phone's own.
    float shown = now - m.shownAt, left = m.duration - shown;
    // The nearer end of the toast's life decides: 0.1 s after it appears alpha is 0.5. Before the
    // start or past the end the minimum is negative, so alpha is 0 and nothing is added.
    float alpha = std::clamp(std::min(shown, left) / 0.2f, 0.0f, 1.0f);
    if (alpha <= 0) return;
    int size = static_cast<int>(22 * unit);
    int tw = 0, th = 0;
    renderer.Text().Measure(m.text, size, false, &tw, &th);
    float maxWidth = W * 0.84f;
    float w = std::min(static_cast<float>(tw) + 48 * unit, maxWidth);
    // Estimates the lines from the text's unwrapped width. On 1080 by 1920 the room inside the
    // padding is 811.2 pixels, so a text 1000 wide takes 2 lines. The inner max avoids dividing by
    // zero or less in a tiny window.
    float lines = std::ceil(tw / std::max(1.0f, maxWidth - 48 * unit));
    float h = std::max(1.0f, lines) * th + 28 * unit;
    float x = (W - w) / 2, y = H * 0.2f;
    // Fully rounded ends while half the height is at most 40 units; a taller toast gets fixed
    // corners of 24 units.
    r.Add(Rect(x, y, w, h, {0.12f, 0.12f, 0.14f, 0.88f * alpha},
               h / 2 > 40 * unit ? 24 * unit : h / 2));
    TextDraw t;
    t.text = m.text;
    t.x = x + 24 * unit;
    t.y = y;
    t.width = w - 48 * unit;
    t.height = h;
    t.pixelSize = size;
    t.color = {1, 1, 1, alpha};
    r.Add(t);
}

}  // namespace

OverlayDraws ServiceOverlayDraws(GlRenderer& renderer, int width, int height) {
    OverlayDraws out;
    float W = static_cast<float>(width), H = static_cast<float>(height);
    // Canvas units of the game's UI (540 across a 9:16 screen), in pixels.
    float unit = std::min(W / 540.0f, H / 960.0f);
    // With another mediation service, or none, the cast gives null and only the toast can be
    // drawn.
    if (auto* ads = dynamic_cast<sdk::AdSimulator*>(sdk::Services::Get<sdk::AdMediation>())) {
        // The store's sheet, while it is up, covers the banner as it covers the game.
        auto* store = dynamic_cast<sdk::StoreSimulator*>(sdk::Services::Get<sdk::Store>());
        const bool sheetUp = store && store->Sheet().Shown();
        if (ads->Banner().visible && ads->Banner().loaded && !sheetUp)
            DrawBanner(out, ads->Banner(), W, H, unit);
        if (ads->Overlay().kind != sdk::AdKind::None)
            DrawAdvertisement(out, ads->Overlay(), W, H, unit);
    }
    if (auto toast = sdk::java::Toasts::Current()) {
        engine::World* world = engine::World::CurrentOrNull();
        // Without a world there is no clock, so the toast's age is 0, its alpha is 0 and it is not
        // drawn.
        float now = world ? world->GetTime().realtimeSinceStartup : toast->shownAt;
        DrawToast(out, renderer, *toast, W, H, unit, now);
    }
    return out;
}

void DrawServiceOverlays(GlRenderer& renderer, int width, int height) {
    // Binding the loop to a member of the returned temporary keeps the whole OverlayDraws alive
    // until the loop ends.
    for (const OverlayDraws::Draw& d : ServiceOverlayDraws(renderer, width, height).draws) {
        if (d.isText)
            renderer.DrawText(d.text);
        else
            renderer.DrawQuad(d.quad);
    }
}

}  // namespace Kelvarro
