#pragma once
// The fighters' poses. Each name is also the animation trigger that enters the pose.
#include <cstdint>
#include <string_view>

namespace Kelvarro {

enum class State : int32_t {
    None = 0,
    Idle = 1,
    Attack = 2,
    Throw = 3,
    Hit = 4,
    Dead = 5,
    Show = 6,
    Win = 7
};

// "None", "Idle", ... "Win"; "None" for a value outside the list.
constexpr std::string_view StateName(State state) {
    switch (state) {
        case State::None:
            return "None";
        case State::Idle:
            return "Idle";
        case State::Attack:
            return "Attack";
        case State::Throw:
            return "Throw";
        case State::Hit:
            return "Hit";
        case State::Dead:
            return "Dead";
        case State::Show:
            return "Show";
        case State::Win:
            return "Win";
    }
    return "None";
}

}  // namespace Kelvarro
