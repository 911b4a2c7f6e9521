/*
 * Turns the scenes' canvases into placed rectangles, and from these answers drawing, hit-testing
 * and clicking. DrawList, Raycast and ScreenRect each build a fresh Layout, so no placement is
 * kept between calls and a change to a node shows at the next one. Drawing walks the layout
 * forwards and hit-testing walks it backwards, which keeps the element that catches the pointer
 * the one seen on top. Clicks go from OnStage through DeliverClicks, Raycast and ButtonAt to the
 * button's Click. Only the insets, the pressed button and the hook flag last from frame to frame.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SafeArea.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {

// What the layout pass yields for each element: where it is and which layer it draws in.
struct Placed {
    const GameObject* object;
    // Local units have their origin at the element's pivot, so `rect` usually reaches below zero.
    // On a top-level canvas the origin is the bottom-left corner of the screen.
    Affine2 toScreen;
    UiRect rect;
    float pixelsPerUnit;
    bool dimmed;  // on a button that takes no presses
};

// A run of elements drawn together: one for each top-level canvas and one for each nested canvas
// that overrides the sorting.
struct Layer {
    int sortingOrder;
    size_t sequence;
    std::vector<Placed> elements;
};

// What a node hands down to its children. It is passed by value, so a change made for one child
// never reaches its siblings.
struct Frame {
    Affine2 toScreen;
    UiRect rect;  // in the local units of toScreen
    float pixelsPerUnit;
    int layer;  // -1 outside any canvas
    bool dimmed = false;
};

// Does the whole pass in its constructor. The entries hold plain pointers to game objects, so a
// Layout must not outlive the call that builds it.
class Layout {
  public:
    Layout(World& world, UiRect safeArea)
        : _width(world.ScreenWidth()), _height(world.ScreenHeight()), _safe(safeArea) {
        auto visitScene = [&](const Scene& scene) {
            for (auto& root : scene.Roots()) Visit(*root, Frame{{}, {}, 1, -1});
        };
        for (int i = 0; i < world.SceneCount(); ++i) visitScene(*world.GetSceneAt(i));
        // Visited last, so at an equal `sortingOrder` these canvases draw over those visited
        // before.
        visitScene(world.DontDestroyOnLoadScene());
        // Sorting must wait until every node is visited, because Frame::layer is an index into
        // `_layers` and this moves the layers. The sort has to be stable to keep ties in visiting
        // order: orders 0, 5, 0 draw as first, third, second.
        std::stable_sort(_layers.begin(), _layers.end(), [](const Layer& a, const Layer& b) {
            return a.sortingOrder < b.sortingOrder;
        });
    }

    // Every placed element in draw order, first drawn first.
    template <class F>
    void ForEach(F&& f) const {
        for (auto& layer : _layers)
            for (auto& e : layer.elements) f(e, layer.sortingOrder);
    }
    // Exact reverse of ForEach; `f` returns true to stop the walk.
    template <class F>
    void ForEachTopFirst(F&& f) const {
        for (auto l = _layers.rbegin(); l != _layers.rend(); ++l)
            for (auto e = l->elements.rbegin(); e != l->elements.rend(); ++e)
                if (f(*e)) return;
    }

  private:
    static Canvas* ActiveCanvas(const GameObject& go) {
        auto* canvas = go.GetComponent<Canvas>();
        return canvas && canvas->Enabled() ? canvas : nullptr;
    }

    int NewLayer(int sortingOrder) {
        _layers.push_back(Layer{sortingOrder, _layers.size(), {}});
        return static_cast<int>(_layers.size()) - 1;
    }

    void Visit(const GameObject& go, Frame parent) {
        if (!go.ActiveInHierarchy()) return;
        Frame self = parent;
        Canvas* canvas = ActiveCanvas(go);
        if (parent.layer < 0) {
            if (!canvas) {
                // The frame goes down unchanged, so the position, rotation and scale of nodes
                // above a top-level canvas have no effect on it. A disabled canvas also ends up
                // here: its own elements are left out, but an enabled canvas below it still
                // counts.
                for (auto& child : go.GetTransform().Children()) Visit(*child, parent);
                return;
            }
            // A top-level canvas covers the screen whatever its node says.
            float s = UiSystem::CanvasScale(canvas->referenceResolution, _width, _height);
            // On a 1080x2400 screen with a 540x960 reference the scale is min(2, 2.5) = 2 and the
            // canvas is 540x1200 units, the height gaining the room.
            self.toScreen = Affine2::Scale(s, s);
            self.rect = {0, 0, _width / s, _height / s};
            self.pixelsPerUnit = s;
            self.layer = NewLayer(canvas->sortingOrder);
        } else {
            Place(go, parent, self);
            // The canvas is still placed inside its parent; only its drawing moves to another
            // layer, which its children inherit through `self`.
            if (canvas && canvas->overrideSorting) self.layer = NewLayer(canvas->sortingOrder);
        }
        // A button's look follows whether it takes presses, down to its label; a button inside
        // it speaks for its own part.
        if (const Button* button = go.GetComponent<Button>()) self.dimmed = !button->TakesPresses();
        // Added before the children, so that they draw on top. Nodes without a graphic are added
        // too, which lets ScreenRect find them.
        _layers[self.layer].elements.push_back(
            {&go, self.toScreen, self.rect, self.pixelsPerUnit, self.dimmed});
        for (auto& child : go.GetTransform().Children()) Visit(*child, self);
    }

    // The safe area in the parent's units, within the parent's rectangle.
    UiRect SafeIn(const Frame& parent) const {
        Affine2 inverse;
        // A parent scaled to zero has no inverse, so its own rectangle serves.
        if (!parent.toScreen.Invert(inverse)) return parent.rect;
        Vector2 a = inverse.Apply({_safe.xMin, _safe.yMin});
        Vector2 b = inverse.Apply({_safe.xMax, _safe.yMax});
        // A negative scale swaps the two corners; min and max put them in order again before the
        // clip.
        UiRect r{std::max(std::min(a.x, b.x), parent.rect.xMin),
                 std::max(std::min(a.y, b.y), parent.rect.yMin),
                 std::min(std::max(a.x, b.x), parent.rect.xMax),
                 std::min(std::max(a.y, b.y), parent.rect.yMax)};
        // The safe area misses the parent altogether; an inverted rectangle would give the
        // children negative sizes.
        if (r.xMax < r.xMin || r.yMax < r.yMin) return parent.rect;
        return r;
    }

    void Place(const GameObject& go, const Frame& parent, Frame& self) const {
        RectTransform fill;
        const RectTransform* rt = go.GetComponent<RectTransform>();
        // A default RectTransform has anchors 0 to 1 and no offsets, which fills the parent.
        if (!rt) rt = &fill;
        const SafeArea* safe = go.GetComponent<SafeArea>();
        const UiRect p = safe && safe->Enabled() ? SafeIn(parent) : parent.rect;
        // Anchored({0.5, 0}, {200, 80}, {0, 60}) with a centred pivot has offsets (-100, 20) and
        // (100, 100). In a 540x1200 parent this gives x 170 to 370 and y 20 to 100, a pivot at
        // (270, 60) and a local rectangle from (-100, -40) to (100, 40).
        float xMin = p.xMin + rt->anchorMin.x * p.Width() + rt->offsetMin.x;
        float yMin = p.yMin + rt->anchorMin.y * p.Height() + rt->offsetMin.y;
        float xMax = p.xMin + rt->anchorMax.x * p.Width() + rt->offsetMax.x;
        float yMax = p.yMin + rt->anchorMax.y * p.Height() + rt->offsetMax.y;
        float w = xMax - xMin, h = yMax - yMin;
        const Transform& node = go.GetTransform();
        Vector3 local = node.LocalPosition();
        Vector2 pivotAt{xMin + rt->pivot.x * w + local.x, yMin + rt->pivot.y * h + local.y};
        Vector3 right = node.LocalRotation() * Vector3::Right();
        float angle = std::atan2(right.y, right.x);
        Vector3 scale = node.LocalScale();
        // Applied from right to left: scale, rotate, move to the pivot, then the parent's map.
        // Scale and rotation act about the pivot because the rectangle below is measured from it.
        self.toScreen = parent.toScreen * Affine2::Translate(pivotAt) * Affine2::Rotate(angle) *
                        Affine2::Scale(scale.x, scale.y);
        self.rect = {-rt->pivot.x * w, -rt->pivot.y * h, (1 - rt->pivot.x) * w,
                     (1 - rt->pivot.y) * h};
        // One number has to stand for both axes, so it takes their geometric mean: a scale of 4 by
        // 1 counts as 2.
        self.pixelsPerUnit = parent.pixelsPerUnit * std::sqrt(std::fabs(scale.x * scale.y));
    }

    int _width, _height;
    UiRect _safe;
    std::vector<Layer> _layers;
};

bool Visible(const Component* c) {
    return c && c->Enabled() && !c->IsDestroyPending();
}

// Takes the point back into local units, so a rotated element is tested against its true shape and
// not its bounding box. An element scaled to zero is never hit.
bool HitsElement(const Placed& e, Vector2 screen) {
    Affine2 inverse;
    if (!e.toScreen.Invert(inverse)) return false;
    return e.rect.Contains(inverse.Apply(screen));
}

}  // namespace

UiSystem& UiSystem::Of(World& world) {
    UiSystem& ui = world.GetSystem<UiSystem>();
    if (!ui._hooked) {
        // The handlers capture plain pointers to the system and the world, so OnWorldShutdown has
        // to remove them.
        ui._hooked = true;
        UiSystem* self = &ui;
        World* w = &world;
        world.GetInput().pointerOverUi = [self, w] { return self->IsPointerOverUi(*w); };
        world.GetInput().uiAtPosition = [self, w](Vector2 screen) {
            return self->Raycast(*w, screen) != nullptr;
        };
    }
    return ui;
}

float UiSystem::CanvasScale(Vector2 reference, int screenWidth, int screenHeight) {
    // Falling back to 1 keeps the result above zero, as Layout divides the screen size by it.
    if (reference.x <= 0 || reference.y <= 0 || screenWidth <= 0 || screenHeight <= 0) return 1;
    return std::min(screenWidth / reference.x, screenHeight / reference.y);
}

std::vector<UiDrawItem> UiSystem::DrawList(World& world) const {
    std::vector<UiDrawItem> out;
    Layout layout(world, SafeArea(world));
    layout.ForEach([&](const Placed& e, int sortingOrder) {
        // An object with several graphics yields one item for each, in component order.
        for (auto& c : e.object->Components()) {
            auto* graphic = dynamic_cast<const Graphic*>(c.get());
            if (!Visible(graphic)) continue;
            UiDrawItem item;
            item.graphic = graphic;
            item.image = dynamic_cast<const Image*>(graphic);
            item.text = dynamic_cast<const Text*>(graphic);
            if (!item.image && !item.text) continue;
            item.toScreen = e.toScreen;
            item.localRect = e.rect;
            item.corners = {e.toScreen.Apply({e.rect.xMin, e.rect.yMin}),
                            e.toScreen.Apply({e.rect.xMax, e.rect.yMin}),
                            e.toScreen.Apply({e.rect.xMax, e.rect.yMax}),
                            e.toScreen.Apply({e.rect.xMin, e.rect.yMax})};
            item.color = graphic->color;
            if (e.dimmed && graphic->dimsWithButton) {
                // The usual look of a button that ignores presses.
                item.color.r *= 0.784f;
                item.color.g *= 0.784f;
                item.color.b *= 0.784f;
                item.color.a *= 0.5f;
            }
            item.pixelsPerUnit = e.pixelsPerUnit;
            item.sortingOrder = sortingOrder;
            out.push_back(std::move(item));
        }
    });
    return out;
}

Graphic* UiSystem::Raycast(World& world, Vector2 screen) const {
    Graphic* hit = nullptr;
    Layout layout(world, SafeArea(world));
    layout.ForEachTopFirst([&](const Placed& e) {
        auto graphics = e.object->GetComponents<Graphic>();
        // Later components draw on top, so they are asked first. Alpha plays no part: a fully
        // transparent graphic still catches the pointer.
        for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
            if (!Visible(*it) || !(*it)->raycastTarget) continue;
            // All graphics of an object share its rectangle, so one miss settles it for the rest.
            if (!HitsElement(e, screen)) return false;
            hit = *it;
            return true;
        }
        return false;
    });
    return hit;
}

bool UiSystem::IsPointerOverUi(World& world) const {
    return Raycast(world, world.GetInput().PointerPosition()) != nullptr;
}

UiRect UiSystem::ScreenRect(World& world, const GameObject& element) const {
    UiRect out;
    Layout layout(world, SafeArea(world));
    layout.ForEach([&](const Placed& e, int) {
        if (e.object != &element) return;
        Vector2 c[4] = {e.toScreen.Apply({e.rect.xMin, e.rect.yMin}),
                        e.toScreen.Apply({e.rect.xMax, e.rect.yMin}),
                        e.toScreen.Apply({e.rect.xMax, e.rect.yMax}),
                        e.toScreen.Apply({e.rect.xMin, e.rect.yMax})};
        // Starts from a real corner, since starting from zero would stretch the box to the
        // screen's origin.
        out = {c[0].x, c[0].y, c[0].x, c[0].y};
        for (auto& p : c) {
            out.xMin = std::min(out.xMin, p.x);
            out.yMin = std::min(out.yMin, p.y);
            out.xMax = std::max(out.xMax, p.x);
            out.yMax = std::max(out.yMax, p.y);
        }
    });
    return out;
}

namespace {
// The button a press lands on: the nearest one at or above the element hit.
Button* ButtonAt(Graphic* hit) {
    if (!hit) return nullptr;
    // Climbing lets a press on a button's child image count for the button. A disabled button is
    // passed over, but one that is merely not interactable ends the search, so the press does not
    // go on to a button further up.
    for (Transform* node = &hit->GetTransform(); node; node = node->Parent())
        if (auto* button = node->GetGameObject().GetComponent<Button>(); Visible(button))
            return button;
    return nullptr;
}
}  // namespace

void UiSystem::DeliverClicks(World& world) {
    InputState& input = world.GetInput();
    // Spares the layout pass on frames where the pointer neither goes down nor comes up.
    if (!input.PointerDown() && !input.PointerUp()) return;
    Button* under = ButtonAt(Raycast(world, input.PointerPosition()));
    // Down is handled before up, so a tap that does both within one frame still clicks.
    if (input.PointerDown()) _pressed = under && under->interactable ? under : nullptr;
    if (input.PointerUp()) {
        Button* pressed = _pressed.Get();
        // Cleared before Click runs the listeners, and also when the pointer comes up elsewhere,
        // so no press carries over to the next one.
        _pressed = nullptr;
        // A press that something covering the game cancelled is no click.
        if (pressed && pressed == under && !input.PointerCanceled()) pressed->Click();
    }
}

void UiSystem::SetInsets(InsetSource source, ScreenInsets insets) {
    // Replaces what this source set before; zero insets give the edges back. `Count` is not a
    // valid source, as it indexes past the array.
    _insets[static_cast<int>(source)] = insets;
}

ScreenInsets UiSystem::Insets(InsetSource source) const {
    return _insets[static_cast<int>(source)];
}

ScreenInsets UiSystem::Insets() const {
    ScreenInsets all;
    for (const ScreenInsets& i : _insets) {
        // The widest inset wins and they are not added up: 80 from the system and 120 from a
        // banner at the bottom make 120. Starting from zero is what drops negative ones.
        all.left = std::max(all.left, i.left);
        all.bottom = std::max(all.bottom, i.bottom);
        all.right = std::max(all.right, i.right);
        all.top = std::max(all.top, i.top);
    }
    return all;
}

UiRect UiSystem::SafeArea(World& world) const {
    float w = static_cast<float>(world.ScreenWidth()), h = static_cast<float>(world.ScreenHeight());
    ScreenInsets i = Insets();
    UiRect r{i.left, i.bottom, w - i.right, h - i.top};  // Insets() is never below zero
    // Insets wider than the screen leave a sliver in the middle rather than nothing at all.
    auto keepSliver = [](float& lo, float& hi) {
        // With a screen 100 wide and insets of 80 left and 60 right, lo = 80 and hi = 40, so the
        // sliver runs from 59.5 to 60.5. SafeAreaCamera::Fit divides by this width and height, so
        // neither may reach zero.
        if (hi - lo >= 1) return;
        float mid = (lo + hi) / 2;
        lo = mid - 0.5f;
        hi = mid + 0.5f;
    };
    keepSliver(r.xMin, r.xMax);
    keepSliver(r.yMin, r.yMax);
    return r;
}

void UiSystem::OnStage(Stage stage, World& world) {
    if (stage == Stage::Sequences) DeliverClicks(world);
}

void UiSystem::OnWorldShutdown(World& world) {
    world.GetInput().pointerOverUi = nullptr;
    world.GetInput().uiAtPosition = nullptr;
    // Lets a later call to Of install the handlers again.
    _hooked = false;
}

}  // namespace engine
