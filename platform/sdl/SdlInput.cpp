/*
 * Turns SDL's event queue into the engine's input and pause state. Pump drains the queue and
 * offers each event first to HandlePause and then to Handle, which converts positions through a
 * ScreenMapping and pushes the results to the InputState. Mouse and fingers compete for one
 * primary pointer: whichever presses first keeps it until its release, and the fields on SdlInput
 * carry that ownership from one event to the next. The mapping comes from the caller, and
 * MappingOf builds one from a window's current sizes.
 */
#include "platform/sdl/SdlInput.h"

#include <SDL.h>

#include "engine/GamePause.h"
#include "engine/World.h"

namespace platform::sdl {

using engine::InputEvent;
using engine::KeyCode;
using engine::Vector2;

// Scales window units to drawable pixels, flips y, then subtracts the viewport's corner. With a
// 540x960 window on a 1080x1920 drawable, y = 100 becomes 1920 - 200 = 1720 from the bottom.
// Nothing is clamped, so a point on the bars comes out negative or beyond the picture's size.
Vector2 ScreenMapping::FromWindow(float x, float y) const {
    float sx = windowWidth > 0 ? static_cast<float>(drawableWidth) / windowWidth : 1;
    float sy = windowHeight > 0 ? static_cast<float>(drawableHeight) / windowHeight : 1;
    float px = x * sx, pyFromBottom = drawableHeight - y * sy;
    return {px - viewport.x, pyFromBottom - viewport.y};
}

// Touch coordinates are fractions of the window, so the drawable size alone scales them and the
// window size plays no part.
Vector2 ScreenMapping::FromTouch(float x, float y) const {
    float px = x * drawableWidth, pyFromBottom = drawableHeight - y * drawableHeight;
    return {px - viewport.x, pyFromBottom - viewport.y};
}

KeyCode TranslateKey(int32_t key) {
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return KeyCode::Escape;
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return KeyCode::Return;
        case SDLK_F12:
            return KeyCode::F12;
        case SDLK_r:
            return KeyCode::R;
        default:
            break;
    }
    // R was handled by the switch, so the offset has to close the gap it leaves: Q gives 16, and S
    // gives 18 less one, 17. This relies on the engine's list running from A without R.
    if (key >= SDLK_a && key <= SDLK_z && key != SDLK_r) {
        // The letters after R follow it in the game's key list, R itself sits apart.
        int offset = key - SDLK_a;
        if (key > SDLK_r) --offset;
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + offset);
    }
    return KeyCode::None;
}

// Looks up a finger's small id and assigns one if the finger is new, so merely asking can add an
// entry to the map. With ids 0 and 2 taken, a new finger gets 1.
int SdlInput::FingerSlot(int64_t sdlFinger) {
    if (auto it = _fingers.find(sdlFinger); it != _fingers.end()) return it->second;
    // The lowest id no finger holds, as a phone numbers its fingers.
    int id = 0;
    for (bool taken = true; taken; ++id) {
        taken = false;
        for (auto& [sdl, slot] : _fingers)
            if (slot == id) taken = true;
        if (!taken) break;
    }
    _fingers[sdlFinger] = id;
    return id;
}

bool SdlInput::Handle(const SDL_Event& e, engine::InputState& input, const ScreenMapping& mapping) {
    auto push = [&](InputEvent::Kind kind, Vector2 position, int finger = 0,
                    KeyCode key = KeyCode::None) {
        InputEvent ev{kind};
        ev.position = position;
        ev.fingerId = finger;
        ev.key = key;
        input.Push(ev);
    };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // Mouse events that SDL synthesises from touches are dropped, because the finger cases
            // below already drive the pointer.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                return true;
            if (_primaryFromFinger) return true;  // a finger already holds the pointer
            _mouseHeld = true;
            push(InputEvent::Kind::PointerDown, mapping.FromWindow(static_cast<float>(e.button.x),
                                                                   static_cast<float>(e.button.y)));
            return true;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                return true;
            // A press swallowed while a finger held the pointer leaves _mouseHeld false, so its
            // release is swallowed too and the game sees no PointerUp without a PointerDown.
            if (!_mouseHeld) return true;
            _mouseHeld = false;
            push(InputEvent::Kind::PointerUp, mapping.FromWindow(static_cast<float>(e.button.x),
                                                                 static_cast<float>(e.button.y)));
            return true;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || _primaryFromFinger) return true;
            push(InputEvent::Kind::PointerMove, mapping.FromWindow(static_cast<float>(e.motion.x),
                                                                   static_cast<float>(e.motion.y)));
            return true;
        case SDL_FINGERDOWN: {
            Vector2 p = mapping.FromTouch(e.tfinger.x, e.tfinger.y);
            int id = FingerSlot(e.tfinger.fingerId);
            push(InputEvent::Kind::TouchDown, p, id);
            // Only a finger that lands while the pointer is free becomes primary; later ones are
            // reported as touches alone.
            if (_primaryFinger < 0 && !_mouseHeld) {
                _primaryFinger = e.tfinger.fingerId;
                _primaryFromFinger = true;
                push(InputEvent::Kind::PointerDown, p);
            }
            return true;
        }
        case SDL_FINGERMOTION: {
            Vector2 p = mapping.FromTouch(e.tfinger.x, e.tfinger.y);
            push(InputEvent::Kind::TouchMove, p, FingerSlot(e.tfinger.fingerId));
            if (e.tfinger.fingerId == _primaryFinger) push(InputEvent::Kind::PointerMove, p);
            return true;
        }
        case SDL_FINGERUP: {
            Vector2 p = mapping.FromTouch(e.tfinger.x, e.tfinger.y);
            // The slot is read before the erase, since FingerSlot would otherwise register the
            // lifted finger again. Erasing frees the id for the next finger.
            push(InputEvent::Kind::TouchUp, p, FingerSlot(e.tfinger.fingerId));
            _fingers.erase(e.tfinger.fingerId);
            // Fingers still down don't inherit the pointer. If the first of two lifts, the second
            // goes on as a touch, and the next finger to land becomes primary.
            if (e.tfinger.fingerId == _primaryFinger) {
                push(InputEvent::Kind::PointerUp, p);
                _primaryFinger = -1;
                _primaryFromFinger = false;
            }
            return true;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat is filtered out, so a held key gives a single KeyDown.
            if (e.key.repeat) return true;
            KeyCode key = TranslateKey(e.key.keysym.sym);
            if (key == KeyCode::None) return true;
            push(e.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, {}, 0,
                 key);
            return true;
        }
        default:
            return false;
    }
}

// Folds focus, minimise and application events into one flag, and writes `paused` only when
// returning true.
bool SdlInput::HandlePause(const SDL_Event& e, bool* paused) {
    bool wanted = _paused;
    if (e.type == SDL_WINDOWEVENT) {
        switch (e.window.event) {
            case SDL_WINDOWEVENT_FOCUS_LOST:
            case SDL_WINDOWEVENT_MINIMIZED:
                wanted = true;
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_RESTORED:
                wanted = false;
                break;
            default:
                return false;
        }
    } else if (e.type == SDL_APP_WILLENTERBACKGROUND) {
        wanted = true;
    } else if (e.type == SDL_APP_DIDENTERFOREGROUND) {
        wanted = false;
    } else {
        return false;
    }
    // Losing focus and being minimised often arrive together; the second finds the flag already
    // set and reports nothing.
    if (wanted == _paused) return false;
    _paused = wanted;
    *paused = wanted;
    return true;
}

// A window that isn't open yields zero sizes, for which FromWindow falls back to a scale of 1
// instead of dividing by zero.
ScreenMapping MappingOf(const SdlWindow& window) {
    ScreenMapping m;
    window.WindowSize(&m.windowWidth, &m.windowHeight);
    window.DrawableSize(&m.drawableWidth, &m.drawableHeight);
    m.viewport = window.GameViewport();
    return m;
}

bool SdlInput::Pump(engine::World& world, const ScreenMapping& mapping) {
    bool open = true;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // Quitting doesn't end the loop, so events queued behind it are still delivered.
        if (event.type == SDL_QUIT) open = false;
        bool paused;
        if (HandlePause(event, &paused))
            engine::GamePause::Of(world).Set(engine::PauseReason::Focus, paused);
        // Pause events come through here as well; Handle returns false for them and pushes
        // nothing.
        Handle(event, world.GetInput(), mapping);
    }
    return open;
}

}  // namespace platform::sdl
