#include "engine/Input.h"

#include <algorithm>

#include "engine/World.h"

namespace engine {

void InputState::BeginFrame() {
    _pointerDown = _pointerUp = false;
    std::fill(std::begin(_keyDown), std::end(_keyDown), false);
    std::fill(std::begin(_keyUp), std::end(_keyUp), false);
    _touches.erase(std::remove_if(_touches.begin(), _touches.end(),
                                  [](const Touch& t) {
                                      return t.phase == TouchPhase::Ended ||
                                             t.phase == TouchPhase::Canceled;
                                  }),
                   _touches.end());
    for (auto& t : _touches) t.phase = TouchPhase::Stationary;

    _current.swap(_queued);
    _queued.clear();
    for (const InputEvent& e : _current) {
        int k = static_cast<int>(e.key);
        switch (e.kind) {
            case InputEvent::Kind::PointerDown:
                _pointerDown = _pointerHeld = true;
                _pointerPosition = e.position;
                break;
            case InputEvent::Kind::PointerMove:
                _pointerPosition = e.position;
                break;
            case InputEvent::Kind::PointerUp:
                _pointerUp = true;
                _pointerHeld = false;
                _pointerPosition = e.position;
                break;
            case InputEvent::Kind::TouchDown:
                _touches.push_back({e.fingerId, e.position, TouchPhase::Began});
                break;
            case InputEvent::Kind::TouchMove:
            case InputEvent::Kind::TouchUp:
                for (auto& t : _touches)
                    if (t.fingerId == e.fingerId) {
                        t.position = e.position;
                        if (e.kind == InputEvent::Kind::TouchUp)
                            t.phase = TouchPhase::Ended;
                        else if (t.phase != TouchPhase::Began)
                            t.phase = TouchPhase::Moved;
                    }
                break;
            case InputEvent::Kind::KeyDown:
                _keyDown[k] = _keyHeld[k] = true;
                break;
            case InputEvent::Kind::KeyUp:
                _keyUp[k] = true;
                _keyHeld[k] = false;
                break;
        }
    }
    _current.clear();
}

void InputState::PushFinger(FingerPhase phase, Vector2 at) {
    using Kind = InputEvent::Kind;
    static constexpr Kind pointer[] = {Kind::PointerDown, Kind::PointerMove, Kind::PointerUp};
    static constexpr Kind touch[] = {Kind::TouchDown, Kind::TouchMove, Kind::TouchUp};
    int i = static_cast<int>(phase);
    Push({pointer[i], at});
    Push({touch[i], at, 0});
}

namespace Input {
static InputState& S() {
    return World::Current().GetInput();
}
bool GetMouseButtonDown(int b) {
    return b == 0 && S().PointerDown();
}
bool GetMouseButtonUp(int b) {
    return b == 0 && S().PointerUp();
}
bool GetMouseButton(int b) {
    return b == 0 && S().PointerHeld();
}
Vector3 MousePosition() {
    return Vector3(S().PointerPosition());
}
int TouchCount() {
    return static_cast<int>(S().Touches().size());
}
Touch GetTouch(int i) {
    auto& t = S().Touches();
    return i >= 0 && i < static_cast<int>(t.size()) ? t[i] : Touch{};
}
bool GetKeyDown(KeyCode k) {
    return S().KeyDown(k);
}
bool GetKeyUp(KeyCode k) {
    return S().KeyUp(k);
}
bool GetKey(KeyCode k) {
    return S().KeyHeld(k);
}
bool IsPointerOverUi() {
    return S().pointerOverUi ? S().pointerOverUi() : false;
}
bool IsPointerOverUi(int fingerId) {
    if (!S().uiAtPosition) return false;
    for (const Touch& t : S().Touches())
        if (t.fingerId == fingerId) return S().uiAtPosition(t.position);
    return false;
}
}  // namespace Input

namespace Screen {
int Width() {
    return World::Current().ScreenWidth();
}
int Height() {
    return World::Current().ScreenHeight();
}
}  // namespace Screen

}  // namespace engine
