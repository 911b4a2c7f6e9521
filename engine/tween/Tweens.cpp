/*
 * Builds the tweens for transforms, graphics, plain numbers and delayed calls. The property
 * factories read the start value when called, not when the tween first steps, and capture it with
 * the end value in a closure that the current world's TweenSystem then owns. Those closures hold
 * raw pointers to the node or graphic, so the tween is tied to a target whose life token is
 * checked before each application. To and DelayedCall set no target, so whatever their callbacks
 * capture must outlive them unless the caller adds one.
 */
#include "engine/tween/Tweens.h"

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Graphic.h"

namespace engine::Tweens {

namespace {

// Returns b itself at the end, as a + (b - a) can be off by rounding. Values of t outside 0..1,
// which the back eases produce, extrapolate.
float Lerp(float a, float b, float t) {
    return t == 1.0f ? b : a + (b - a) * t;
}
Vector3 Lerp(Vector3 a, Vector3 b, float t) {
    return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)};
}

Tween* Add(float duration, Tween::Apply apply) {
    auto& system = World::Current().GetSystem<TweenSystem>();
    return system.Add(std::make_unique<Tween>(duration, std::move(apply)));
}

// The target is the node's game object, so that is the object to pass to Kill to find these
// tweens.
Tween* OnNode(Transform& node, float duration, Tween::Apply apply) {
    return Add(duration, std::move(apply))->SetTarget(node.GetGameObject());
}

// The change from `from` to `to` on one axis, the short way round.
float ShortWay(float from, float to) {
    // From 350 to 10 the difference is -340, which becomes +20. A difference of exactly 180 keeps
    // its sign.
    float d = std::fmod(to - from, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

Tween* RotateTween(Transform& node, Vector3 angles, float duration, RotateMode mode, bool local) {
    Transform* t = &node;
    auto read = [t, local] { return local ? t->LocalRotation() : t->Rotation(); };
    auto write = [t, local](Quaternion q) {
        if (local)
            t->SetLocalRotation(q);
        else
            t->SetRotation(q);
    };
    // Read once; every step computes from this rotation, so rounding does not build up from frame
    // to frame.
    Quaternion start = read();
    switch (mode) {
        case RotateMode::Fast:
        case RotateMode::FastBeyond360: {
            Vector3 from = start.EulerAngles();
            // FastBeyond360 keeps this raw difference, so going from 0 to 370 makes a full turn
            // and 10 degrees more, where Fast would turn only 10.
            Vector3 change = angles - from;
            if (mode == RotateMode::Fast)
                change = {ShortWay(from.x, angles.x), ShortWay(from.y, angles.y),
                          ShortWay(from.z, angles.z)};
            Quaternion end = Quaternion::Euler(angles);
            return OnNode(node, duration, [=](float e) {
                // The last step writes the requested rotation directly rather than the sum of
                // start and change, which may differ by rounding.
                write(e == 1.0f ? end : Quaternion::Euler(from + change * e));
            });
        }
        // In the two add modes, angles is an amount to turn by, not a destination. Only the order
        // of the product separates them: the offset stands left of start here and right of it in
        // LocalAxisAdd.
        case RotateMode::WorldAxisAdd:
            return OnNode(node, duration,
                          [=](float e) { write(Quaternion::Euler(angles * e) * start); });
        case RotateMode::LocalAxisAdd:
            return OnNode(node, duration,
                          [=](float e) { write(start * Quaternion::Euler(angles * e)); });
    }
    return nullptr;
}

enum Axis { X, Y, Z };

// The local flag selects the space for the start value, the per-step read and the write alike, so
// the three always agree.
Tween* MoveAxis(Transform& node, Axis axis, float to, float duration, bool local) {
    Transform* t = &node;
    Vector3 p = local ? t->LocalPosition() : t->Position();
    float from = axis == X ? p.x : axis == Y ? p.y : p.z;
    return OnNode(node, duration, [=](float e) {
        // Only this axis is written, so moves on other axes run alongside.
        Vector3 now = local ? t->LocalPosition() : t->Position();
        float v = Lerp(from, to, e);
        (axis == X ? now.x : axis == Y ? now.y : now.z) = v;
        if (local)
            t->SetLocalPosition(now);
        else
            t->SetPosition(now);
    });
}

}  // namespace

// Writes all three components, so if a MoveX runs on the same node, the tween stepped later
// decides x.
Tween* Move(Transform& node, Vector3 to, float duration) {
    Transform* t = &node;
    Vector3 from = t->Position();
    return OnNode(node, duration, [=](float e) { t->SetPosition(Lerp(from, to, e)); });
}
Tween* MoveX(Transform& node, float to, float duration) {
    return MoveAxis(node, X, to, duration, false);
}
Tween* MoveY(Transform& node, float to, float duration) {
    return MoveAxis(node, Y, to, duration, false);
}
Tween* MoveZ(Transform& node, float to, float duration) {
    return MoveAxis(node, Z, to, duration, false);
}

Tween* LocalMove(Transform& node, Vector3 to, float duration) {
    Transform* t = &node;
    Vector3 from = t->LocalPosition();
    return OnNode(node, duration, [=](float e) { t->SetLocalPosition(Lerp(from, to, e)); });
}
Tween* LocalMoveX(Transform& node, float to, float duration) {
    return MoveAxis(node, X, to, duration, true);
}
Tween* LocalMoveY(Transform& node, float to, float duration) {
    return MoveAxis(node, Y, to, duration, true);
}
Tween* LocalMoveZ(Transform& node, float to, float duration) {
    return MoveAxis(node, Z, to, duration, true);
}

Tween* Rotate(Transform& node, Vector3 angles, float duration, RotateMode mode) {
    return RotateTween(node, angles, duration, mode, false);
}
Tween* LocalRotate(Transform& node, Vector3 angles, float duration, RotateMode mode) {
    return RotateTween(node, angles, duration, mode, true);
}

Tween* Scale(Transform& node, Vector3 to, float duration) {
    Transform* t = &node;
    Vector3 from = t->LocalScale();
    return OnNode(node, duration, [=](float e) { t->SetLocalScale(Lerp(from, to, e)); });
}
Tween* Scale(Transform& node, float to, float duration) {
    return Scale(node, Vector3{to, to, to}, duration);
}

// Touches only alpha, leaving the other color channels free to change meanwhile. The target is the
// graphic itself, not its game object.
Tween* Fade(Graphic& graphic, float to, float duration) {
    Graphic* g = &graphic;
    float from = g->color.a;
    return Add(duration, [=](float e) { g->color.a = Lerp(from, to, e); })->SetTarget(graphic);
}

// The eased value goes to onValue on each step, and exactly `to` arrives on completion.
Tween* To(float from, float to, float duration, std::function<void(float)> onValue) {
    return Add(duration, [=, f = std::move(onValue)](float e) {
        if (f) f(Lerp(from, to, e));
    });
}

// A tween without an applier, used purely as a timer. Even a delay of 0 does not call back at
// once, since a new tween is held for the frame that made it. TweenSystem also uses the empty
// applier to report a failure as a delayed call.
Tween* DelayedCall(float delay, std::function<void()> callback, bool ignoreTimeScale) {
    return Add(delay, nullptr)
        ->SetEase(Ease::Linear)
        ->SetRealtime(ignoreTimeScale)
        ->OnComplete(std::move(callback));
}

// With complete set, the completions run inside this call. The result is the number of tweens
// killed, 0 when the world has no tween system.
int Kill(const Object& target, bool complete) {
    auto* system = World::Current().FindSystem<TweenSystem>();
    return system ? system->KillTweensOf(target, complete) : 0;
}

}  // namespace engine::Tweens
