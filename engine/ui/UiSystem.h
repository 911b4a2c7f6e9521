#pragma once
// Lays the canvases out on the screen, answers what lies under the pointer, and turns presses
// of the primary pointer into button clicks.
//
// The safe area is the screen less what the UI keeps clear at its edges: the system's insets (a
// phone's notch and gesture bar, which the backend reports; none on the desktop) and the strip
// of an advertising banner while one shows. Elements that carry a SafeArea lay their children
// out inside it.
//
// A renderer draws the list from DrawList(): quads in screen pixels (origin bottom-left), in
// draw order, with the final colour. Clicks are delivered in the sequences stage of the frame
// in which the pointer comes up.
#include <array>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/World.h"
#include "engine/ui/UiGeometry.h"

namespace engine {

class Graphic;
class Image;
class Text;
class Button;
class GameObject;

// Pixels taken from each edge of the screen.
struct ScreenInsets {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool operator==(const ScreenInsets&) const = default;
};

// Who takes an edge of the screen; each source sets its own insets.
enum class InsetSource { System, Banner, Count };

struct UiDrawItem {
    const Graphic* graphic = nullptr;
    const Image* image = nullptr;  // exactly one of image and text is set
    const Text* text = nullptr;
    // Corners in screen pixels: bottom-left, bottom-right, top-right, top-left of the element.
    std::array<Vector2, 4> corners{};
    Affine2 toScreen;         // element-local canvas units to screen pixels
    UiRect localRect;         // the element's rectangle in its local canvas units
    Color color;              // colour to draw with, dimming of disabled buttons included
    float pixelsPerUnit = 1;  // how many screen pixels one canvas unit spans here (text size)
    int sortingOrder = 0;
};

class UiSystem : public System {
  public:
    // The world's UI, created on first use; it also answers the world's pointer-over-UI test.
    static UiSystem& Of(World& world);

    std::vector<UiDrawItem> DrawList(World& world) const;
    // The topmost element that catches the pointer at `screen` (pixels), or none.
    Graphic* Raycast(World& world, Vector2 screen) const;
    bool IsPointerOverUi(World& world) const;
    // The element's bounding box on the screen in pixels; empty when it is not on a canvas.
    UiRect ScreenRect(World& world, const GameObject& element) const;
    // Pixels per canvas unit of the top-level canvases at the current screen size.
    static float CanvasScale(Vector2 referenceResolution, int screenWidth, int screenHeight);

    void SetInsets(InsetSource source, ScreenInsets insets);
    ScreenInsets Insets(InsetSource source) const;
    // Every source together: on each edge the widest, and never below zero (a negative inset
    // counts as none).
    ScreenInsets Insets() const;
    // The screen less the insets, in pixels (origin bottom-left); never smaller than a pixel.
    UiRect SafeArea(World& world) const;

    unsigned Stages() const override { return StageBit(Stage::Sequences); }
    void OnStage(Stage stage, World& world) override;
    void OnWorldShutdown(World& world) override;

  private:
    void DeliverClicks(World& world);
    Ref<Button> _pressed;
    bool _hooked = false;
    ScreenInsets _insets[static_cast<int>(InsetSource::Count)];
};

}  // namespace engine
