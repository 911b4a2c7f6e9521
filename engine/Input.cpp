/*
 * Turns queued input events into the state of one frame and answers the game's questions about it.
 * Push and PushFinger just queue; BeginFrame clears last frame's edges, carries out a pending
 * cancel and then applies the queue. Claimed filters the events first: a press taken by the
 * overlay or cancelled keeps its moves and its release from the game. The Input functions read the
 * result from the current world and hide pointer presses while the pointer is held for a popup.
 */
#include "engine/Input.h"

#include <algorithm>

#include "engine/World.h"

namespace engine {

void InputState::BeginFrame() {
    _pointerDown = _pointerUp = _pointerCanceled = false;
    std::fill(std::begin(_keyDown), std::end(_keyDown), false);
    std::fill(std::begin(_keyUp), std::end(_keyUp), false);
    // An ended touch stays listed for the frame that reports its end and is dropped at the start
    // of the next.
    _touches.erase(std::remove_if(_touches.begin(), _touches.end(),
                                  [](const Touch& t) {
                                      return t.phase == TouchPhase::Ended ||
                                             t.phase == TouchPhase::Canceled;
                                  }),
                   _touches.end());
    for (auto& t : _touches) t.phase = TouchPhase::Stationary;
    // Runs before the queue, so a move or release already waiting there is claimed and kept from
    // the game.
    if (_cancelPending) ApplyCancel();

    // The swap lets an overlay callback push events while the loop runs: they land in the other
    // vector and wait for the next frame.
    _current.swap(_queued);
    _queued.clear();
    for (const InputEvent& e : _current) {
        if (Claimed(e)) continue;
        int k = static_cast<int>(e.key);
        switch (e.kind) {
            case InputEvent::Kind::PointerDown:
                // The edge and the held state are separate: a press and release in one frame leave
                // both edges true and held false, so a quick tap isn't lost.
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
                        // A touch that began this frame stays Began through its moves, so the game
                        // gets to see the start.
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

void InputState::ApplyCancel() {
    _cancelPending = false;
    if (_pointerHeld) {
        _pointerHeld = false;
        _pointerUp = _pointerCanceled = true;
        _pointerClaimed = true;  // its move and release are no longer the game's
    }
    // The touches stay listed as Canceled for this frame; their fingers are claimed until they
    // lift or press again.
    for (auto& t : _touches) {
        t.phase = TouchPhase::Canceled;
        _claimedFingers.push_back(t.fingerId);
    }
}

// A press asks the overlay and the answer is remembered; moves and releases follow that memory
// without asking again. A release also ends the claim.
bool InputState::Claimed(const InputEvent& e) {
    using Kind = InputEvent::Kind;
    auto finger = std::find(_claimedFingers.begin(), _claimedFingers.end(), e.fingerId);
    bool fingerClaimed = finger != _claimedFingers.end();
    int k = static_cast<int>(e.key);
    switch (e.kind) {
        case Kind::PointerDown:
            // A press starts afresh, even when the end of the last one never came.
            _pointerClaimed = OverlayClaims(e);
            return _pointerClaimed;
        case Kind::PointerMove:
            return _pointerClaimed;
        case Kind::PointerUp:
            if (!_pointerClaimed) return false;
            _pointerClaimed = false;
            return true;
        case Kind::TouchDown:
            // A new touch with a finger still claimed means the old release never came, so the old
            // claim goes first. `finger` is invalid after the erase.
            if (fingerClaimed) _claimedFingers.erase(finger);
            if (!OverlayClaims(e)) return false;
            _claimedFingers.push_back(e.fingerId);
            return true;
        case Kind::TouchMove:
            return fingerClaimed;
        case Kind::TouchUp:
            if (!fingerClaimed) return false;
            _claimedFingers.erase(finger);
            return true;
        case Kind::KeyDown:
            _claimedKeys[k] = OverlayClaims(e);
            return _claimedKeys[k];
        case Kind::KeyUp:
            if (!_claimedKeys[k]) return false;
            _claimedKeys[k] = false;
            return true;
    }
    return false;
}

void InputState::PushFinger(FingerPhase phase, Vector2 at) {
    using Kind = InputEvent::Kind;
    static constexpr Kind pointer[] = {Kind::PointerDown, Kind::PointerMove, Kind::PointerUp};
    static constexpr Kind touch[] = {Kind::TouchDown, Kind::TouchMove, Kind::TouchUp};
    // The phase is the index into both tables, so their order must match FingerPhase: Down, Move,
    // Up.
    int i = static_cast<int>(phase);
    Push({pointer[i], at});
    Push({touch[i], at, 0});
}

namespace Input {
static InputState& S() {
    return World::Current().GetInput();
}
bool GetMouseButtonDown(int b) {
    return b == 0 && S().PointerDown() && !S().GamePointerHeld();
}
bool GetMouseButtonUp(int b) {
    // Not hidden by the hold, so a press begun before the popup still gets its release.
    return b == 0 && S().PointerUp();
}
bool GetMouseButton(int b) {
    return b == 0 && S().PointerHeld() && !S().GamePointerHeld();
}
Vector3 MousePosition() {
    return Vector3(S().PointerPosition());
}
int TouchCount() {
    return static_cast<int>(S().Touches().size());
}
Touch GetTouch(int i) {
    auto& t = S().Touches();
    // Out of range gives a default Touch, finger 0 in phase Began, so go by TouchCount first.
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
