/*
 * Turns one frame of engine state into renderer calls. Draw first fills the pictures of cameras
 * that have a target texture, then the screen's cameras into the frame, then the UI, so a mesh
 * that shows a camera's picture finds it already drawn. The pictures live in a map keyed by
 * texture id and last across frames; Draw drops those whose texture has expired. DrawCamera sorts
 * the meshes a camera sees into opaque and transparent lists that are reused between cameras,
 * while the UI path turns each item into quads, using the depth buffer as a mask.
 */
#include "platform/sdl/SceneDrawer.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "platform/sdl/TextCache.h"

namespace platform::sdl {

using engine::Color;
using engine::Vector3;

namespace {

// The switch has no default, so a compiler that checks enum switches can point out a new engine
// mesh that has no case here. A value outside the cases is drawn as a box. No case gives
// PrimitiveShape::Plane.
PrimitiveShape ShapeOf(engine::PrimitiveMesh mesh) {
    switch (mesh) {
        case engine::PrimitiveMesh::Box:
            return PrimitiveShape::Box;
        case engine::PrimitiveMesh::Sphere:
            return PrimitiveShape::Sphere;
        case engine::PrimitiveMesh::Capsule:
            return PrimitiveShape::Capsule;
        case engine::PrimitiveMesh::Cylinder:
            return PrimitiveShape::Cylinder;
        case engine::PrimitiveMesh::Quad:
            return PrimitiveShape::Quad;
    }
    return PrimitiveShape::Box;
}

// Darkens or brightens the colour but leaves alpha alone, unlike Mix, which blends alpha too.
Color Scale(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}
// Linear blend: t = 0 gives a, t = 1 gives b. t is not clamped, and alpha is blended as well, so
// callers that need a certain alpha set it again afterwards.
Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}
// The weights add up to 1, so white gives 1, pure green 0.587 and pure red 0.299.
float Luminance(Color c) {
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

// A component counts only if it is enabled and its object's layer is one the camera sees;
// DrawCamera applies this to meshes, lines and particle systems alike.
bool Drawable(const engine::Component* c, const engine::Camera& camera) {
    return c->Enabled() && camera.SeesLayer(c->GetGameObject().Layer());
}

}  // namespace

// Only the reference is kept, so the renderer must outlive the drawer.
SceneDrawer::SceneDrawer(GlRenderer& renderer) : _renderer(renderer) {}
SceneDrawer::~SceneDrawer() = default;

// Render-texture pictures are lost here, including what a camera that never clears had built up;
// the next Draw creates them again from their clear colour.
void SceneDrawer::Forget() {
    _targets.clear();
    _sprites.Forget();
}

// Finds or creates the pixels behind a render texture. A change of the texture's size replaces
// them, which discards the old picture. Returns null when the pixels cannot be created.
RenderTarget* SceneDrawer::TargetFor(const std::shared_ptr<engine::RenderTexture>& texture) {
    // operator[] adds an empty entry for a texture seen for the first time; the missing pixels
    // then lead into the creation below.
    Target& t = _targets[texture->InstanceId()];
    if (!t.pixels || t.pixels->Width() != texture->Width() ||
        t.pixels->Height() != texture->Height()) {
        // Held weakly, so this entry does not keep the texture alive and Draw can tell when its
        // last owner is gone.
        t.texture = texture;
        t.pixels = std::make_unique<RenderTarget>();
        if (!t.pixels->Create(texture->Width(), texture->Height())) {
            // Without pixels the entry reads as "not drawn" in TargetOf, and the next call tries
            // to create them again.
            t.pixels.reset();
            return nullptr;
        }
        // A camera that never clears (to keep what it captured) starts from the clear colour.
        _renderer.BindTarget(t.pixels.get(), {0, 0, texture->Width(), texture->Height()});
        _renderer.Clear(texture->clearColor);
    }
    return t.pixels.get();
}

// Null covers both a texture without an entry and one whose pixels could not be created. It never
// creates anything, unlike TargetFor.
const RenderTarget* SceneDrawer::TargetOf(const engine::RenderTexture& texture) const {
    auto it = _targets.find(texture.InstanceId());
    return it == _targets.end() ? nullptr : it->second.pixels.get();
}

void SceneDrawer::Draw(engine::World& world, const RenderTarget& frame, int width, int height) {
    // Pictures whose last owner let go.
    for (auto it = _targets.begin(); it != _targets.end();)
        it = it->second.texture.expired() ? _targets.erase(it) : std::next(it);

    // Gathered once and shared by all cameras of the frame; each camera filters the lists by layer
    // in DrawCamera.
    Renderers renderers;
    renderers.meshes = world.FindObjectsOfType<engine::MeshRenderer>();
    renderers.lines = world.FindObjectsOfType<engine::LineRenderer>();
    renderers.particles = world.FindObjectsOfType<engine::ParticleSystem>();
    std::vector<engine::Camera*> cameras = engine::Camera::DrawOrder(world);

    for (engine::Camera* camera : cameras) {
        if (!camera->targetTexture) continue;
        RenderTarget* target = TargetFor(camera->targetTexture);
        if (!target) continue;
        // Needed even right after TargetFor, which binds the target only when it has just created
        // it.
        _renderer.BindTarget(target, {0, 0, target->Width(), target->Height()});
        // A solid clear takes the texture's clearColor, not the camera's backgroundColor. With
        // flags other than these two nothing is cleared, so the camera draws over what the picture
        // already holds.
        if (camera->clearFlags == engine::CameraClearFlags::SolidColor)
            _renderer.Clear(camera->targetTexture->clearColor);
        else if (camera->clearFlags == engine::CameraClearFlags::Depth)
            _renderer.Clear({}, false, true);
        DrawCamera(*camera, renderers, target->Width(), target->Height());
        camera->targetTexture->MarkRendered();
    }

    // From here on everything goes to the frame, including the UI, which does not bind a target
    // itself.
    _renderer.BindTarget(&frame, {0, 0, width, height});
    bool cleared = false;
    for (engine::Camera* camera : cameras) {
        if (camera->targetTexture) continue;
        if (camera->clearFlags == engine::CameraClearFlags::SolidColor) {
            // The sky covers every pixel, so only depth needs clearing under it.
            if (camera->orthographic) {
                _renderer.Clear(camera->backgroundColor);
            } else {
                _renderer.Clear({}, false, true);
                DrawSky(camera->backgroundColor, width, height);
            }
            // Later cameras now know that the frame holds this frame's picture. The first screen
            // camera always gets here or to the assignment below, whatever its flags.
            cleared = true;
        } else if (camera->clearFlags == engine::CameraClearFlags::Depth || !cleared) {
            // A first camera that asks for depth only, or for no clear, still gets a full clear,
            // or the previous frame would show through. For a later one, Depth keeps the colours
            // and resets depth, so its objects cover those of the cameras before it.
            if (!cleared)
                _renderer.Clear({0.1f, 0.12f, 0.18f, 1});
            else
                _renderer.Clear({}, false, true);
            cleared = true;
        }
        DrawCamera(*camera, renderers, width, height);
    }
    // Reached uncleared only when no camera draws to the screen; the UI then lies on a plain
    // background.
    if (!cleared) _renderer.Clear({0.1f, 0.12f, 0.18f, 1});
    DrawUi(world);
}

// Expects the frame to be bound and its depth cleared, and must run before the camera's meshes,
// since it covers the whole picture.
void SceneDrawer::DrawSky(Color color, int width, int height) {
    // Lighter toward the top, the camera's colour at the horizon.
    UiQuad sky;
    sky.width = static_cast<float>(width);
    sky.height = static_cast<float>(height);
    sky.gradient = true;
    // Each channel goes 35 % of the way to white: 0.2 becomes 0.2 + 0.8 * 0.35 = 0.48.
    sky.color = Mix(color, Color::White(), 0.35f);
    sky.color.a = 1;
    sky.bottomColor = color;
    sky.bottomColor.a = 1;
    _renderer.DrawQuad(sky);
}

void SceneDrawer::DrawCamera(engine::Camera& camera, const Renderers& renderers, int width,
                             int height) {
    CameraView view;
    view.view = camera.ViewMatrix();
    view.projection = engine::Matrix4::Orthographic(1, 1, 1, 2);
    // The camera's own aspect is that of what it draws into.
    float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
    // Both projections use the aspect of the target, not of the window: a 540 x 960 picture gives
    // 0.5625, a square render texture 1.
    view.projection =
        camera.orthographic
            ? engine::Matrix4::Orthographic(camera.OrthographicSizeShown(aspect), aspect,
                                            camera.nearClipPlane, camera.farClipPlane)
            : engine::Matrix4::Perspective(camera.FieldOfViewShown(aspect), aspect,
                                           camera.nearClipPlane, camera.farClipPlane);
    const engine::Transform& t = camera.GetTransform();
    view.position = t.Position();
    view.right = t.Right();
    view.up = t.Up();
    view.forward = t.Forward();
    view.orthographic = camera.orthographic;
    _renderer.SetCamera(view);

    // The lists are members so that their storage is reused; they must be emptied here or the
    // previous camera's meshes would be drawn again.
    _opaque.clear();
    _transparent.clear();
    std::vector<float> depths;
    for (engine::MeshRenderer* m : renderers.meshes) {
        if (!Drawable(m, camera)) continue;
        MeshDraw d;
        d.shape = ShapeOf(m->mesh);
        d.model = m->GetTransform().LocalToWorldMatrix();
        d.color = m->color;
        d.lit = m->lit;
        if (m->texture) {
            const RenderTarget* target = TargetOf(*m->texture);
            // A picture nobody drew yet shows nothing rather than garbage.
            if (!target) continue;
            // Points into the picture owned by _targets, which stays in place because no entry is
            // added, replaced or erased while a camera draws.
            d.texture = &target->Color();
            // Pictures of drawings (clear around the strokes) get a white rim.
            if (m->texture->clearColor.a < 0.01f) d.outline = 3;
        }
        if (m->IsTransparent())
            _transparent.push_back(d);
        else
            _opaque.push_back(d);
    }
    // Distance along the view direction of the mesh's origin, taken from the translation in the
    // matrix, not of its nearest surface. With the camera at z = -10 looking along +z, a mesh at z
    // = 5 has depth 15. The sorts are stable, so meshes of equal depth keep their order from frame
    // to frame as long as the gathered order does.
    auto depth = [&](const MeshDraw& d) {
        Vector3 p{d.model.m[12], d.model.m[13], d.model.m[14]};
        return Vector3::Dot(p - view.position, view.forward);
    };
    // Near to far: hidden pixels of the scenery fail the depth test before they are shaded.
    std::stable_sort(_opaque.begin(), _opaque.end(),
                     [&](const MeshDraw& a, const MeshDraw& b) { return depth(a) < depth(b); });
    _renderer.DrawMeshes(_opaque, false);
    if (!_transparent.empty()) {
        // Far to near, so pictures and fades layer correctly.
        std::stable_sort(_transparent.begin(), _transparent.end(),
                         [&](const MeshDraw& a, const MeshDraw& b) { return depth(a) > depth(b); });
        _renderer.DrawMeshes(_transparent, true);
    }

    // Lines and particles follow both mesh passes, so they are drawn over transparent meshes and
    // not sorted among them.
    for (engine::LineRenderer* l : renderers.lines) {
        if (!Drawable(l, camera) || l->PositionCount() == 0) continue;
        LineDraw d;
        d.points = l->WorldPositions();
        d.startWidth = l->startWidth;
        d.endWidth = l->endWidth;
        d.startColor = l->startColor;
        d.endColor = l->endColor;
        d.loop = l->loop;
        _renderer.DrawLine(d);
    }
    // Particles of all visible systems are collected into one list and drawn with a single call.
    std::vector<ParticleDraw> dots;
    for (engine::ParticleSystem* p : renderers.particles) {
        if (!Drawable(p, camera)) continue;
        for (const engine::Particle& particle : p->Particles()) {
            // Used as the share of life left: at 1 a particle has its own colour and full size, at
            // 0.5 it is halfway to endColor and 0.35 + 0.65 * 0.5 = 0.675 of its size.
            float left = particle.Remaining();
            if (left <= 0) continue;
            // Fading and shrinking toward the end of life.
            Color c = Mix(p->endColor, particle.color, left);
            dots.push_back({particle.position, particle.size * (0.35f + 0.65f * left), c});
        }
    }
    _renderer.DrawParticles(dots);
    _renderer.FlushWorld();
}

void SceneDrawer::DrawUi(engine::World& world) {
    auto* ui = world.FindSystem<engine::UiSystem>();
    if (!ui) return;
    // The UI uses the depth buffer only to mask buttons' lips, each layer its own: a popup's
    // buttons are not masked by the buttons of the screen beneath.
    bool first = true;
    int layer = 0;
    for (const engine::UiDrawItem& item : ui->DrawList(world)) {
        // The flag forces a clear for the first item, whose order may equal the initial 0. Later
        // clears happen when the order changes from one item to the next, so items of a layer must
        // be adjacent in the list to share their masks.
        if (first || item.sortingOrder != layer) _renderer.Clear({}, false, true);
        first = false;
        layer = item.sortingOrder;
        // Comes after the layer bookkeeping, so an invisible item still starts its layer.
        if (item.color.a <= 0) continue;
        // Image before text, so an item that has both shows its text on top.
        if (item.image) DrawImage(item);
        if (item.text) DrawText(item);
    }
}

// The quad stays in the element's local units and item.toScreen places it, so radii and lip sizes
// below are local units too.
void SceneDrawer::DrawImage(const engine::UiDrawItem& item) {
    const engine::Image& image = *item.image;
    const engine::UiRect& r = item.localRect;
    UiQuad q;
    q.x = r.xMin;
    q.y = r.yMin;
    q.width = r.Width();
    q.height = r.Height();
    q.transform = item.toScreen;
    q.color = item.color;
    if (image.type == engine::Image::Type::Filled) {
        switch (image.fillMethod) {
            case engine::Image::FillMethod::Horizontal:
                q.fill = FillMethod::Horizontal;
                break;
            case engine::Image::FillMethod::Vertical:
                q.fill = FillMethod::Vertical;
                break;
            case engine::Image::FillMethod::Radial360:
                q.fill = FillMethod::Radial360;
                break;
        }
        q.fillAmount = image.fillAmount;
        q.fillOrigin = image.fillOrigin;
        q.fillClockwise = image.fillClockwise;
    }
    // Corner radii are limited to half of this, the most a rectangle can hold.
    float shortSide = std::min(q.width, q.height);
    SpriteLook look = _sprites.Look(image.sprite);
    bool isButton = image.GetGameObject().GetComponent<engine::Button>() != nullptr;
    // Only a plain sprite takes the button look; a button whose sprite maps to another shape keeps
    // that shape.
    if (isButton && look.shape == SpriteShape::Plain) look.shape = SpriteShape::Button;

    switch (look.shape) {
        case SpriteShape::Plain:
            _renderer.DrawQuad(q);
            return;
        case SpriteShape::Rounded:
            // 22 % of the short side, at least 6 but never over half: a side of 100 gives 22, 20
            // gives 6 and 10 gives 5.
            q.radius = std::min(shortSide * 0.5f, std::max(6.0f, shortSide * 0.22f));
            _renderer.DrawQuad(q);
            return;
        case SpriteShape::Circle:
            q.radius = shortSide * 0.5f;
            _renderer.DrawQuad(q);
            return;
        case SpriteShape::Button: {
            // A raised key: a darker lip under the face, the face lighter at the top.
            q.radius = std::min(shortSide * 0.5f, std::max(8.0f, shortSide * 0.28f));
            float lip = std::max(3.0f, q.height * 0.08f);
            UiQuad face = q;
            // The face must be drawn before the lip: it marks its pixels, and the masked quad then
            // shows only where it sticks out below.
            face.mask = UiQuad::Mask::Mark;
            face.gradient = true;
            face.bottomColor = q.color;
            face.color = Mix(q.color, Color::White(), 0.18f);
            // Mix also moved alpha toward white's, so the item's own alpha is put back and the
            // button fades evenly.
            face.color.a = q.color.a;
            _renderer.DrawQuad(face);
            UiQuad shadow = q;
            shadow.mask = UiQuad::Mask::Masked;
            shadow.y -= lip;
            shadow.color = Scale(q.color, 0.62f);
            shadow.color.a = q.color.a;
            _renderer.DrawQuad(shadow);
            return;
        }
        case SpriteShape::Splash: {
            _renderer.DrawQuad(q);
            // The game's name across the middle, fading with the card.
            TextDraw title;
            title.text = "KELVARRO";
            title.bold = true;
            // Local size times pixelsPerUnit gives screen pixels: a short side of 540 at 1 pixel
            // per unit gives 64.8, rounded to 65.
            title.pixelSize =
                std::max(8, static_cast<int>(std::lround(shortSide * item.pixelsPerUnit * 0.12f)));
            engine::Vector2 a = item.corners[0], b = item.corners[2];
            // Corners 0 and 2 are opposite; min and fabs give a proper box whichever way round
            // they come.
            title.x = std::min(a.x, b.x);
            title.y = std::min(a.y, b.y);
            title.width = std::fabs(b.x - a.x);
            title.height = std::fabs(b.y - a.y);
            title.color = {1, 0.85f, 0.35f, item.color.a};
            title.shadow = true;
            _renderer.DrawText(title);
            return;
        }
        case SpriteShape::Icon: {
            // Icons keep their proportions, centred in the element.
            float side = shortSide;
            // In a 100 x 60 element the icon is 60 x 60 and starts 20 in from the left.
            q.x = r.xMin + (r.Width() - side) * 0.5f;
            q.y = r.yMin + (r.Height() - side) * 0.5f;
            q.width = q.height = side;
            q.texture = look.icon;
            q.u0 = 0;
            q.v0 = 1;
            q.u1 = 1;
            q.v1 = 0;
            _renderer.DrawQuad(q);
            return;
        }
    }
}

// Chooses size and wrapping in pixels, then gets the picture from the cache. Empty text returns
// the defaults with a null picture; a null picture from the cache leaves width and height at 0.
TextFit FitText(TextCache& cache, const engine::UiDrawItem& item) {
    const engine::Text& text = *item.text;
    TextFit fit;
    if (text.text.empty()) return fit;
    float ppu = std::max(item.pixelsPerUnit, 1e-3f);
    fit.pixelSize = std::max(4, static_cast<int>(std::lround(text.fontSize * ppu)));
    int boxWidth = static_cast<int>(item.localRect.Width() * ppu);
    // A line a little too long for its box shrinks to fit (down to 70 %) before it wraps. A
    // line that fits is drawn at its own width, so the alignment places it.
    int width = 0, height = 0;
    // The starting assumption is wrapping at the box; text with line breaks, or text that cannot
    // be measured, keeps it.
    fit.wrapWidth = std::max(boxWidth, 0);
    if (text.text.find('\n') == std::string::npos && boxWidth > 0 &&
        cache.Measure(text.text, fit.pixelSize, text.bold, &width, &height)) {
        if (width > boxWidth) {
            // Scales by the overshoot: size 40, 250 wide in a box of 200, gives 32, which passes
            // the limit of 28. In a box of 150 it would be 24, so the size stays 40 and the text
            // wraps.
            int smaller = static_cast<int>(fit.pixelSize * static_cast<float>(boxWidth) / width);
            if (smaller >= fit.pixelSize * 0.7f) {
                fit.pixelSize = smaller;
                // Measured again because glyph widths need not scale exactly with the size; if the
                // line is still too wide, it wraps at the smaller size.
                cache.Measure(text.text, fit.pixelSize, text.bold, &width, &height);
            }
        }
        if (width <= boxWidth) fit.wrapWidth = 0;
    }
    fit.picture = cache.Get(text.text, fit.pixelSize, text.bold, fit.wrapWidth);
    if (fit.picture) {
        fit.width = fit.picture->width;
        fit.height = fit.picture->height;
    }
    return fit;
}

void SceneDrawer::DrawText(const engine::UiDrawItem& item) {
    const engine::Text& text = *item.text;
    if (text.text.empty()) return;
    const engine::UiRect& r = item.localRect;
    // The same floor as in FitText, so both work at one scale and the divisions below never meet
    // zero.
    float ppu = std::max(item.pixelsPerUnit, 1e-3f);
    const TextImage* picture = FitText(_renderer.Text(), item).picture;
    if (!picture) return;
    // The picture is in pixels and the quad in local units: 200 pixels at 2 pixels per unit make
    // 100 units.
    float w = picture->width / ppu, h = picture->height / ppu;
    float x = r.xMin;
    if (text.alignment == engine::Text::Alignment::Center) x = r.xMin + (r.Width() - w) * 0.5f;
    if (text.alignment == engine::Text::Alignment::Right) x = r.xMax - w;
    // Text is always centred vertically; a picture taller than its box sticks out equally above
    // and below.
    float y = r.yMin + (r.Height() - h) * 0.5f;

    UiQuad q;
    q.x = x;
    q.y = y;
    q.width = w;
    q.height = h;
    q.transform = item.toScreen;
    q.texture = &picture->texture;
    q.u0 = 0;
    q.v0 = 1;
    q.u1 = 1;
    q.v1 = 0;
    // Light text gets a soft shadow so it reads over the sky, the arena and the buttons.
    if (Luminance(item.color) > 0.55f) {
        // The shadow is the same picture in a dark tint, drawn first so the text covers it. It
        // drops 7 % of the font size, at least 1 unit, so 2.8 for size 40, and its alpha follows
        // the text's so both fade together.
        UiQuad shadow = q;
        shadow.y -= std::max(1.0f, text.fontSize * 0.07f);
        shadow.color = {0.05f, 0.05f, 0.12f, 0.45f * item.color.a};
        _renderer.DrawQuad(shadow);
    }
    q.color = item.color;
    _renderer.DrawQuad(q);
}

}  // namespace platform::sdl
