#pragma once
// One event as a row of the studio's table (docs/analytics/schema.sql): a JSON object a line
// whose members are the table's columns. Parameters that have a column of their own (a level,
// a price, a placement) go there, typed as the column is; the rest stay in `params`. Nothing
// the game sends may make the server refuse a row: a value that does not fit its column stays a
// parameter, and a time outside what the table can date is held at its bounds and flagged.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/analytics/EventAnalytics.h"

namespace sdk {

// The device's delivery as every row reports it: totals since the install.
struct DeliveryCounts {
    uint64_t dropped = 0;   // events a full outbox dropped
    uint64_t rejected = 0;  // rows the server refused as bad input, or lines that were no rows
    uint64_t lost = 0;      // events that never reached the disk before the game ended
};

// When an event happened, by the device's clock, as the table can date it.
struct EventTime {
    int64_t ms = 0;        // milliseconds since 1970 UTC, within FirstMs..LastMs
    bool clamped = false;  // the clock was outside them
    // The table's DateTime covers 1970-01-01 00:00:00 to 2105-12-31 23:59:59 UTC.
    static constexpr int64_t FirstMs = 0;
    static constexpr int64_t LastMs = int64_t{4291747199} * 1000 + 999;
    // From the clock's seconds (negative before 1970) and nanoseconds.
    static EventTime FromClock(int64_t seconds, int64_t nanoseconds);
    // The device's clock now.
    static EventTime Now();
};

struct RowSource {
    std::string_view kind;  // "event", "design", "session_start"
    std::string_view name;
    const std::vector<EventAnalytics::Parameter>* parameters = nullptr;
    std::string_view eventId, userId, sessionId, gameVersion, platform;
    EventTime time;
    DeliveryCounts counts;
};

// The row's line, without its newline.
std::string MakeRow(const RowSource& source);

// A line read back from the outbox as the row to send: the same line when it is one the game
// makes, a row of an earlier version brought up to date (dated from its event_ms), or nothing
// for a line that is no row (cut short by a crash, or anything else) and would only be refused.
std::optional<std::string> CheckRow(std::string_view line);

}  // namespace sdk
