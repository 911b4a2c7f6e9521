// SDL events as the game's input, and the frame pacing arithmetic.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "engine/Input.h"
#include "platform/sdl/FramePacer.h"
#include "platform/sdl/SdlInput.h"

using engine::InputState;
using engine::KeyCode;
using engine::TouchPhase;
using platform::sdl::FramePacer;
using platform::sdl::ScreenMapping;
using platform::sdl::SdlInput;

namespace {

// A 1080 x 960 window (bars left and right) with a HiDPI drawable twice its size.
ScreenMapping WideHiDpi() {
    ScreenMapping m;
    m.windowWidth = 1080;
    m.windowHeight = 960;
    m.drawableWidth = 2160;
    m.drawableHeight = 1920;
    m.viewport = {540, 0, 1080, 1920};
    return m;
}

SDL_Event Mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event Key(Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    return e;
}

SDL_Event Window(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
}

}  // namespace

TEST(ScreenMapping, PointsAreGamePixelsFromTheBottomLeft) {
    ScreenMapping m = WideHiDpi();
    // The window's centre is the game's centre.
    EXPECT_EQ(m.FromWindow(540, 480), (engine::Vector2{540, 960}));
    // The game's top-left corner sits 270 window units in, at the top.
    EXPECT_EQ(m.FromWindow(270, 0), (engine::Vector2{0, 1920}));
    EXPECT_EQ(m.FromTouch(0.5f, 1.0f), (engine::Vector2{540, 0}));
    // In the bars the position lies outside the game's picture.
    EXPECT_LT(m.FromWindow(10, 480).x, 0);
}

TEST(SdlInput, MouseIsThePrimaryPointer) {
    SdlInput input;
    InputState state;
    ScreenMapping m = WideHiDpi();
    input.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 540, 480), state, m);
    state.BeginFrame();
    EXPECT_TRUE(state.PointerDown());
    EXPECT_TRUE(state.PointerHeld());
    EXPECT_EQ(state.PointerPosition(), (engine::Vector2{540, 960}));
    EXPECT_TRUE(state.Touches().empty());
    input.Handle(Mouse(SDL_MOUSEMOTION, 540, 0), state, m);
    state.BeginFrame();
    EXPECT_FALSE(state.PointerDown());
    EXPECT_EQ(state.PointerPosition(), (engine::Vector2{540, 1920}));
    input.Handle(Mouse(SDL_MOUSEBUTTONUP, 540, 0), state, m);
    state.BeginFrame();
    EXPECT_TRUE(state.PointerUp());
    EXPECT_FALSE(state.PointerHeld());

    // Right clicks and the mouse events SDL makes up from touches are not the pointer.
    SDL_Event right = Mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
    right.button.button = SDL_BUTTON_RIGHT;
    SDL_Event synthetic = Mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
    synthetic.button.which = SDL_TOUCH_MOUSEID;
    input.Handle(right, state, m);
    input.Handle(synthetic, state, m);
    state.BeginFrame();
    EXPECT_FALSE(state.PointerDown());
}

TEST(SdlInput, FingersAreTouchesAndTheFirstIsThePointer) {
    SdlInput input;
    InputState state;
    ScreenMapping m = WideHiDpi();
    input.Handle(Finger(SDL_FINGERDOWN, 700, 0.5f, 0.5f), state, m);
    state.BeginFrame();
    ASSERT_EQ(state.Touches().size(), 1u);
    EXPECT_EQ(state.Touches()[0].fingerId, 0);
    EXPECT_EQ(state.Touches()[0].phase, TouchPhase::Began);
    EXPECT_TRUE(state.PointerDown());
    EXPECT_EQ(state.PointerPosition(), (engine::Vector2{540, 960}));

    // A second finger is a touch but does not move the pointer.
    input.Handle(Finger(SDL_FINGERDOWN, 701, 0.75f, 0.5f), state, m);
    input.Handle(Finger(SDL_FINGERMOTION, 701, 0.75f, 0.25f), state, m);
    state.BeginFrame();
    ASSERT_EQ(state.Touches().size(), 2u);
    EXPECT_EQ(state.Touches()[1].fingerId, 1);
    EXPECT_FALSE(state.PointerDown());
    EXPECT_EQ(state.PointerPosition(), (engine::Vector2{540, 960}));

    // The first finger lifting releases the pointer, even with the second still down; the
    // mouse cannot take the pointer while a finger holds it.
    input.Handle(Finger(SDL_FINGERUP, 700, 0.5f, 0.25f), state, m);
    state.BeginFrame();
    EXPECT_TRUE(state.PointerUp());
    EXPECT_EQ(state.Touches()[0].phase, TouchPhase::Ended);
    input.Handle(Finger(SDL_FINGERMOTION, 701, 0.6f, 0.25f), state, m);
    state.BeginFrame();
    EXPECT_FALSE(state.PointerHeld());
    EXPECT_EQ(state.PointerPosition(), (engine::Vector2{540, 1440}));

    // A new finger takes the lowest free id and the pointer again.
    input.Handle(Finger(SDL_FINGERDOWN, 702, 0.5f, 0.5f), state, m);
    state.BeginFrame();
    EXPECT_TRUE(state.PointerDown());
    EXPECT_EQ(state.Touches().back().fingerId, 0);
}

TEST(SdlInput, EscapeAndTheBackKeyAreTheBackKey) {
    SdlInput input;
    InputState state;
    ScreenMapping m;
    for (SDL_Keycode k : {SDLK_ESCAPE, SDLK_AC_BACK}) {
        input.Handle(Key(SDL_KEYDOWN, k), state, m);
        state.BeginFrame();
        EXPECT_TRUE(state.KeyDown(KeyCode::Escape)) << k;
        input.Handle(Key(SDL_KEYUP, k), state, m);
        state.BeginFrame();
        EXPECT_TRUE(state.KeyUp(KeyCode::Escape)) << k;
    }
    // Held keys repeat in SDL; the game sees one press.
    SDL_Event repeat = Key(SDL_KEYDOWN, SDLK_SPACE);
    repeat.key.repeat = 1;
    input.Handle(repeat, state, m);
    state.BeginFrame();
    EXPECT_FALSE(state.KeyDown(KeyCode::Space));
}

TEST(SdlInput, KeysMapByName) {
    struct Case {
        SDL_Keycode sdl;
        KeyCode key;
    } cases[] = {
        {SDLK_SPACE, KeyCode::Space}, {SDLK_RETURN, KeyCode::Return}, {SDLK_F12, KeyCode::F12},
        {SDLK_a, KeyCode::A},         {SDLK_q, KeyCode::Q},           {SDLK_r, KeyCode::R},
        {SDLK_s, KeyCode::S},         {SDLK_z, KeyCode::Z},           {SDLK_F1, KeyCode::None}};
    for (const Case& c : cases) EXPECT_EQ(platform::sdl::TranslateKey(c.sdl), c.key) << c.sdl;
}

TEST(SdlInput, FocusLossPausesOnceAndFocusBackResumes) {
    SdlInput input;
    bool paused = false;
    EXPECT_TRUE(input.HandlePause(Window(SDL_WINDOWEVENT_FOCUS_LOST), &paused));
    EXPECT_TRUE(paused);
    EXPECT_FALSE(input.HandlePause(Window(SDL_WINDOWEVENT_MINIMIZED), &paused));  // already paused
    EXPECT_TRUE(input.HandlePause(Window(SDL_WINDOWEVENT_FOCUS_GAINED), &paused));
    EXPECT_FALSE(paused);
    SDL_Event background{};
    background.type = SDL_APP_WILLENTERBACKGROUND;
    EXPECT_TRUE(input.HandlePause(background, &paused));
    EXPECT_TRUE(paused);
    EXPECT_FALSE(input.HandlePause(Window(SDL_WINDOWEVENT_MOVED), &paused));
}

TEST(FramePacer, SleepsToTheTargetRateAndDoesNotRushAfterALongFrame) {
    FramePacer pacer;
    pacer.Configure(false, 60);
    EXPECT_NEAR(pacer.WaitBeforeNextFrame(0.0, 50), 0.02, 1e-9);
    EXPECT_NEAR(pacer.WaitBeforeNextFrame(0.025, 50), 0.015, 1e-9);  // the slot ends at 0.04
    // A frame that took far too long: the next frame starts at once and the count restarts.
    EXPECT_EQ(pacer.WaitBeforeNextFrame(0.5, 50), 0.0);
    EXPECT_NEAR(pacer.WaitBeforeNextFrame(0.505, 50), 0.015, 1e-9);
    // No target: 60 frames a second.
    FramePacer unset;
    EXPECT_NEAR(unset.WaitBeforeNextFrame(1.0, -1), 1.0 / 60, 1e-9);
}

TEST(FramePacer, LetsVsyncPaceWhenTheDisplayIsNoFasterThanTheTarget) {
    FramePacer pacer;
    pacer.Configure(true, 60);
    EXPECT_EQ(pacer.WaitBeforeNextFrame(0.0, 60), 0.0);
    pacer.Configure(true, 144);  // a fast display: the loop holds the game at 60
    EXPECT_NEAR(pacer.WaitBeforeNextFrame(0.0, 60), 1.0 / 60, 1e-9);
}
