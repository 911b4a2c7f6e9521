#pragma once
// Numbers as text, the same on every platform: the shortest text that reads back as the same
// value (as std::to_chars gives it: fixed or scientific, whichever is shorter, fixed on a tie),
// and a strict reader of a whole text. Some standard libraries lack floating-point to_chars and
// from_chars, and these must give one text everywhere because saves and traces carry it.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

std::string ShortestText(float value);
std::string ShortestText(double value);

// The whole text as a number: an optional '-', digits with an optional point and fraction
// (at least one digit), an optional exponent; or "inf", "infinity", "nan" in any case. No
// white space, no '+', no hexadecimal. Out of range for the type gives no value.
std::optional<double> ParseDouble(std::string_view text);
std::optional<float> ParseFloat(std::string_view text);

}  // namespace engine
