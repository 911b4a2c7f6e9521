#include "engine/ui/SafeArea.h"

#include <algorithm>
#include <iterator>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiSystem.h"

namespace engine {

void SafeAreaCamera::Awake() {
    Camera* camera = GetComponent<Camera>();
    if (!camera) return;
    _ui = &UiSystem::Of(World::Current());
    _size = camera->orthographicSize;
    _position = GetTransform().LocalPosition();
    _known = true;
}

void SafeAreaCamera::Fit() {
    Camera* camera = GetComponent<Camera>();
    World& world = World::Current();
    if (!_known || !_ui || !camera || !camera->orthographic || camera->targetTexture) return;
    float width = static_cast<float>(world.ScreenWidth());
    float height = static_cast<float>(world.ScreenHeight());
    if (width <= 0 || height <= 0) return;
    UiRect safe = _ui->SafeArea(world);
    const float key[6] = {width, height, safe.xMin, safe.yMin, safe.xMax, safe.yMax};
    if (std::equal(std::begin(key), std::end(key), std::begin(_fittedFor))) return;
    std::copy(std::begin(key), std::end(key), std::begin(_fittedFor));
    // The authored height of the picture spans the safe area's height (or its width spans the
    // safe area's width, on a safe area narrower than `fitAspect`), so the picture grows by the
    // share of the screen the safe area leaves out ...
    float worldPerPixel = 2 * _size / safe.Height();
    if (fitAspect > 0)
        worldPerPixel = std::max(worldPerPixel, 2 * _size * fitAspect / safe.Width());
    camera->orthographicSize = worldPerPixel * height / 2;
    // ... and its middle moves to the safe area's middle.
    Vector2 shift = safe.Center() - Vector2(width / 2, height / 2);
    Transform& node = GetTransform();
    Transform* parent = node.Parent();
    Vector3 authored = parent ? parent->TransformPoint(_position) : _position;
    node.SetPosition(authored - node.Right() * (shift.x * worldPerPixel) -
                     node.Up() * (shift.y * worldPerPixel));
}

std::unique_ptr<Component> SafeAreaCamera::Clone() const {
    auto copy = std::make_unique<SafeAreaCamera>();
    copy->fitAspect = fitAspect;
    return copy;
}

}  // namespace engine
