#pragma once
// Input as the game reads it: the primary pointer (the first finger or the mouse), the touch
// list and keys. A backend or a script feeds events; the world turns them into frame state.
#include <functional>
#include <vector>

#include "engine/Math.h"

namespace engine {

enum class KeyCode {
    None,
    Escape,
    Space,
    Return,
    F12,
    R,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Count
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;  // pixels, origin at the bottom-left corner
    TouchPhase phase = TouchPhase::Began;
};

struct InputEvent {
    enum class Kind {
        PointerDown,
        PointerMove,
        PointerUp,
        TouchDown,
        TouchMove,
        TouchUp,
        KeyDown,
        KeyUp
    };
    Kind kind;
    Vector2 position{};  // pixels, origin at the bottom-left corner
    int fingerId = 0;
    KeyCode key = KeyCode::None;
};

enum class FingerPhase { Down, Move, Up };

class InputState {
  public:
    void Push(const InputEvent& e) { _queued.push_back(e); }
    // The first finger on a touch screen: touch 0 and the primary pointer move together.
    void PushFinger(FingerPhase phase, Vector2 at);
    // Applies the queued events to this frame's state; called by the world at the frame start.
    void BeginFrame();

    bool PointerDown() const { return _pointerDown; }
    bool PointerUp() const { return _pointerUp; }
    // This frame's release ended a press that something covering the game cancelled: the
    // finger did not lift on purpose, so nothing counts it as a click.
    bool PointerCanceled() const { return _pointerCanceled; }
    bool PointerHeld() const { return _pointerHeld; }
    Vector2 PointerPosition() const { return _pointerPosition; }
    const std::vector<Touch>& Touches() const { return _touches; }
    bool KeyDown(KeyCode k) const { return _keyDown[static_cast<int>(k)]; }
    bool KeyUp(KeyCode k) const { return _keyUp[static_cast<int>(k)]; }
    bool KeyHeld(KeyCode k) const { return _keyHeld[static_cast<int>(k)]; }

    // The UI answers these; without a UI nothing is under the pointer or a finger.
    std::function<bool()> pointerOverUi;
    std::function<bool(Vector2)> uiAtPosition;  // screen pixels, origin bottom-left

    // What the system lays over the game (an advertisement and its banner) sees each press
    // and key first, as a phone's views above the game do. A press it claims goes to it with
    // its moves and its release, a key with its release, and the game sees none of them.
    std::function<bool(const InputEvent&)> overlay;
    // The phone's own sheets (the store's purchase sheet) lie above even that: while one is up
    // it sees each press and key before `overlay`, the same way.
    std::function<bool(const InputEvent&)> sheet;
    // Ends the presses under way, as a phone does when something covers the game: at the next
    // frame the game sees the pointer released as cancelled and the touches cancelled, and
    // what is left of those presses never reaches it.
    void CancelPresses() { _cancelPending = true; }
    // While held, the game's reads of the pointer (the Input functions) see it up and no new
    // press, for the game beneath a popup; the UI still sees every press.
    void SetGamePointerHeld(bool held) { _gamePointerHeld = held; }
    bool GamePointerHeld() const { return _gamePointerHeld; }

  private:
    void ApplyCancel();
    bool Claimed(const InputEvent& e);
    bool OverlayClaims(const InputEvent& e) const {
        return (sheet && sheet(e)) || (overlay && overlay(e));
    }

    std::vector<InputEvent> _queued, _current;
    std::vector<Touch> _touches;
    bool _pointerDown = false, _pointerUp = false, _pointerHeld = false;
    bool _pointerCanceled = false, _cancelPending = false, _gamePointerHeld = false;
    // Presses that are not the game's: claimed by the overlay, or cancelled.
    bool _pointerClaimed = false;
    std::vector<int> _claimedFingers;
    bool _claimedKeys[static_cast<int>(KeyCode::Count)] = {};
    Vector2 _pointerPosition{};
    bool _keyDown[static_cast<int>(KeyCode::Count)] = {};
    bool _keyUp[static_cast<int>(KeyCode::Count)] = {};
    bool _keyHeld[static_cast<int>(KeyCode::Count)] = {};
};

// The game's view of input, read from the current world.
namespace Input {
bool GetMouseButtonDown(int button);
bool GetMouseButtonUp(int button);
bool GetMouseButton(int button);
Vector3 MousePosition();
int TouchCount();
Touch GetTouch(int index);
bool GetKeyDown(KeyCode key);
bool GetKeyUp(KeyCode key);
bool GetKey(KeyCode key);
bool IsPointerOverUi();
// Whether the touch of `fingerId` is over a UI element; false when no touch has that finger.
bool IsPointerOverUi(int fingerId);
}  // namespace Input

namespace Screen {
int Width();
int Height();
}  // namespace Screen

}  // namespace engine
