#pragma once
// A local calendar date and time of day, without a time zone, as the save file keeps it:
// "MM/dd/yyyy HH:mm:ss" (month first, 24-hour clock, zero-padded).
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Kelvarro {

struct LocalDateTime {
    int year = 1, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;

    bool operator==(const LocalDateTime&) const = default;

    // The current local time: the engine's calendar (engine::Time::LocalNow), whose source
    // this sets for everything that reads it.
    static LocalDateTime Now();
    static void SetNowSource(std::function<LocalDateTime()> source);  // empty: the system clock

    std::string Format() const;
    // Month, day and hours may have one digit; the time may be missing (midnight). Anything
    // else, or a date that does not exist, gives no value.
    static std::optional<LocalDateTime> Parse(std::string_view text);
};

}  // namespace Kelvarro
