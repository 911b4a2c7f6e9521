/*
 * Names the four vibration strengths, numbered from weakest to strongest.
 */
#pragma once

namespace Kelvarro {

enum class VibrationLevel { Flash = 0, Light = 1, Medium = 2, Heavy = 3 };

}  // namespace Kelvarro
