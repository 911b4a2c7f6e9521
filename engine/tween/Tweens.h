#pragma once
// Making tweens. Each reads its start value now, runs on game time with the out-quad ease
// unless told otherwise, and is tied to the object it drives, so it ends silently when that
// object is destroyed. A new tween on a property does not stop one already running on it:
// both write, the later-made one last.
//
//     Tweens::LocalMoveX(warrior, 3.5f, 0.6f)->OnComplete([this] { pauseCaculate = false; });
//     Tweens::Scale(popup, 1.0f, 0.3f)->SetEase(Ease::OutBack);
//     Tweens::DelayedCall(2.0f, [this] { ActiveZoomCamera(); });  // real time
#include <functional>

#include "engine/Math.h"
#include "engine/tween/Tween.h"

namespace engine {

class Transform;
class Graphic;

// How a rotation tween reads its end value.
enum class RotateMode {
    Fast,           // to the Euler angles given, each axis the short way round
    FastBeyond360,  // to the Euler angles given, turning the full difference
    WorldAxisAdd,   // the angles are added about the world axes
    LocalAxisAdd,   // the angles are added about the node's own axes
};

namespace Tweens {

Tween* Move(Transform& node, Vector3 to, float duration);
Tween* MoveX(Transform& node, float to, float duration);
Tween* MoveY(Transform& node, float to, float duration);
Tween* MoveZ(Transform& node, float to, float duration);
Tween* LocalMove(Transform& node, Vector3 to, float duration);
Tween* LocalMoveX(Transform& node, float to, float duration);
Tween* LocalMoveY(Transform& node, float to, float duration);
Tween* LocalMoveZ(Transform& node, float to, float duration);

// Angles in degrees.
Tween* Rotate(Transform& node, Vector3 angles, float duration, RotateMode mode = RotateMode::Fast);
Tween* LocalRotate(Transform& node, Vector3 angles, float duration,
                   RotateMode mode = RotateMode::Fast);

Tween* Scale(Transform& node, Vector3 to, float duration);
Tween* Scale(Transform& node, float to, float duration);

// The alpha of a UI image or text.
Tween* Fade(Graphic& graphic, float to, float duration);

// A number from `from` to `to`; `onValue` receives every new value.
Tween* To(float from, float to, float duration, std::function<void(float)> onValue);

// Calls `callback` once `delay` seconds have passed, in real time unless told otherwise.
Tween* DelayedCall(float delay, std::function<void()> callback, bool ignoreTimeScale = true);

// Kills every tween driving `target` (a game object, or a component such as an image).
int Kill(const Object& target, bool complete = false);

}  // namespace Tweens
}  // namespace engine
