/*
 * Builds the JSON line that carries one event and checks such lines when they are read back. Both
 * directions lean on one table of column names and types: MakeRow sorts an event's parameters into
 * typed columns or the leftover `params`, while CheckRow holds each member of a stored line to the
 * same types. A parameter that fits no column is kept as text, but a stored member that fits none
 * fails its whole line. Times go through EventTime first, so that the date text is made from a
 * bounded value. Nothing is kept between calls.
 */
#include "sdk/analytics/EventRow.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>

namespace sdk {

namespace {

using Json = nlohmann::ordered_json;

// Result and AdFormat are texts from a closed list; the integer types differ only in their upper
// bound.
enum class Type { Text, UInt8, UInt32, UInt64, Time, Result, AdFormat };

struct Column {
    std::string_view name;
    Type type;
    bool parameter;  // filled from the event's parameter of this name
};

// The table's columns, as docs/analytics/schema.sql has them (received_at is the server's).
constexpr Column Columns[] = {
    {"event_id", Type::Text, false},
    {"event_time", Type::Time, false},
    {"event_ms", Type::UInt64, false},
    {"kind", Type::Text, false},
    {"name", Type::Text, false},
    {"user_id", Type::Text, false},
    {"session_id", Type::Text, false},
    {"game_version", Type::Text, false},
    {"platform", Type::Text, false},
    {"params", Type::Text, false},
    {"outbox_dropped", Type::UInt64, false},
    {"outbox_rejected", Type::UInt64, false},
    {"events_lost", Type::UInt64, false},
    {"clock_clamped", Type::UInt8, false},
    {"level", Type::UInt32, true},
    {"result", Type::Result, true},
    {"duel_ms", Type::UInt32, true},
    {"session_ms", Type::UInt32, true},
    {"levels_played", Type::UInt32, true},
    {"ad_format", Type::AdFormat, true},
    {"placement", Type::Text, true},
    {"product", Type::Text, true},
    {"price_micros", Type::UInt64, true},
    {"currency", Type::Text, true},
    {"order_id", Type::Text, true},
    {"reason", Type::Text, true},
    {"coins", Type::UInt32, true},
    {"balance", Type::UInt32, true},
    {"source", Type::Text, true},
    {"sink", Type::Text, true},
    {"item", Type::Text, true},
    {"error_where", Type::Text, true},
    {"error_what", Type::Text, true},
};

// Null for an unknown name; otherwise a pointer into the constant table, valid for the whole run.
const Column* Find(std::string_view name) {
    for (const Column& c : Columns)
        if (c.name == name) return &c;
    return nullptr;
}

// The column a parameter fills; the advertising events' "place" is their placement.
const Column* ColumnOfParameter(std::string_view name) {
    // An event with both "place" and "placement" fills the column twice, and the later one in its
    // list stays.
    if (name == "place") name = "placement";
    const Column* c = Find(name);
    // A parameter named like one of the row's own columns, say "user_id", gets no column and so
    // cannot overwrite the real value.
    return c && c->parameter ? c : nullptr;
}

uint64_t Largest(Type type) {
    switch (type) {
        case Type::UInt8:
            return std::numeric_limits<uint8_t>::max();
        case Type::UInt32:
            return std::numeric_limits<uint32_t>::max();
        default:
            return std::numeric_limits<uint64_t>::max();
    }
}

// Every type but Result is compared with the ad formats, so call it for those two types only. The
// match is exact, case included.
bool IsOneOf(std::string_view value, Type type) {
    if (type == Type::Result) return value == "win" || value == "lose";
    return value == "interstitial" || value == "rewarded" || value == "banner";
}

// The parameter's value as its column takes it, or nothing when it does not fit (then it stays
// a parameter). Numbers are plain decimal digits: no sign, blank or fraction.
std::optional<Json> AsColumn(const Column& column, const std::string& value) {
    switch (column.type) {
        case Type::Text:
            return Json(value);
        case Type::Result:
        case Type::AdFormat:
            if (!IsOneOf(value, column.type)) return std::nullopt;
            return Json(value);
        case Type::UInt8:
        case Type::UInt32:
        case Type::UInt64: {
            uint64_t n = 0;
            const char* end = value.data() + value.size();
            if (value.empty() || value[0] < '0' || value[0] > '9') return std::nullopt;
            auto [at, error] = std::from_chars(value.data(), end, n);
            // "12a" stops before the end, "4294967296" parses but is too large for a UInt32, and a
            // number past 64 bits sets the error; each stays a parameter.
            if (error != std::errc() || at != end || n > Largest(column.type)) return std::nullopt;
            return Json(n);
        }
        case Type::Time:
            break;
    }
    return std::nullopt;
}

// The division drops the milliseconds: 1500 gives "1970-01-01 00:00:01". They survive in event_ms.
std::string TimeText(int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[24];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return text;
}

bool IsTimeText(const std::string& text) {
    // "YYYY-MM-DD hh:mm:ss", within the years the table can date.
    if (text.size() != 19) return false;
    // In the pattern '0' stands for any digit; the other characters must match exactly.
    for (size_t i = 0; i < text.size(); ++i) {
        const char want = i == 4 || i == 7 ? '-' : i == 10 ? ' ' : i == 13 || i == 16 ? ':' : '0';
        if (want == '0' ? (text[i] < '0' || text[i] > '9') : text[i] != want) return false;
    }
    // The loop has proved these four characters to be digits, so stoi cannot throw here.
    const int year = std::stoi(text.substr(0, 4));
    return year >= 1970 && year <= 2105;
}

// Unlike AsColumn this converts nothing: a level stored as the string "5" does not fit its integer
// column.
bool Fits(const Column& column, const Json& value) {
    switch (column.type) {
        case Type::Text:
            return value.is_string();
        case Type::Time:
            return value.is_string() && IsTimeText(value.get<std::string>());
        case Type::Result:
        case Type::AdFormat:
            return value.is_string() && IsOneOf(value.get<std::string>(), column.type);
        case Type::UInt8:
        case Type::UInt32:
        case Type::UInt64:
            // The sign is tested before the unsigned read, since -1 read as uint64_t would become
            // the largest value and pass for a UInt64 column.
            return value.is_number_integer() &&
                   (value.is_number_unsigned() || value.get<int64_t>() >= 0) &&
                   value.get<uint64_t>() <= Largest(column.type);
    }
    return false;
}

std::string Compact(const Json& j) {
    // Without the replace handler, dump throws on text that is not valid UTF-8. Line breaks inside
    // strings are escaped, so a row stays on one line.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

EventTime EventTime::FromClock(int64_t seconds, int64_t nanoseconds) {
    // Held at the bounds before multiplying: a clock set far out must not overflow.
    constexpr int64_t lastSecond = LastMs / 1000;
    EventTime t;
    if (seconds < 0 || (seconds == 0 && nanoseconds < 0)) {
        t.ms = FirstMs;
        t.clamped = true;
    } else if (seconds > lastSecond) {
        t.ms = LastMs;
        t.clamped = true;
    } else {
        // The last allowed second with 999'999'999 ns gives exactly LastMs.
        t.ms = seconds * 1000 + std::clamp<int64_t>(nanoseconds, 0, 999'999'999) / 1'000'000;
    }
    return t;
}

EventTime EventTime::Now() {
    // timespec_get keeps the seconds whole: the clock's own range, not the 292 years of a
    // nanosecond count around 1970.
    std::timespec now{};
    // A clock that cannot be read counts as one out of range: the earliest time, flagged.
    if (std::timespec_get(&now, TIME_UTC) != TIME_UTC) return {FirstMs, true};
    return FromClock(static_cast<int64_t>(now.tv_sec), static_cast<int64_t>(now.tv_nsec));
}

std::string MakeRow(const RowSource& source) {
    Json row = {
        {"event_id", source.eventId},
        {"event_time", TimeText(source.time.ms)},
        {"event_ms", static_cast<uint64_t>(source.time.ms)},
        {"kind", source.kind},
        {"name", source.name},
        {"user_id", source.userId},
        {"session_id", source.sessionId},
        {"game_version", source.gameVersion},
        {"platform", source.platform},
    };
    // `params` is a text column, so the leftovers gather in their own object and enter the row as
    // its serialised string.
    Json params = Json::object();
    if (source.parameters)
        for (const EventAnalytics::Parameter& p : *source.parameters) {
            const Column* column = ColumnOfParameter(p.name);
            // A level of "12" becomes the number 12 in its column; "-1" does not fit and goes to
            // `params` as the text it was.
            std::optional<Json> value = column ? AsColumn(*column, p.value) : std::nullopt;
            if (value)
                row[std::string(column->name)] = std::move(*value);
            else
                params[p.name] = p.value;
        }
    // A column a row leaves out holds its type's zero: zeros are not sent, which keeps a row
    // about a quarter shorter on a phone's uplink.
    if (!params.empty()) row["params"] = Compact(params);
    if (source.counts.dropped) row["outbox_dropped"] = source.counts.dropped;
    if (source.counts.rejected) row["outbox_rejected"] = source.counts.rejected;
    if (source.counts.lost) row["events_lost"] = source.counts.lost;
    if (source.time.clamped) row["clock_clamped"] = 1;
    return Compact(row);
}

std::optional<std::string> CheckRow(std::string_view line) {
    // With exceptions off, a line cut short parses to a discarded value, which is no object and
    // fails the next test.
    Json row = Json::parse(line.begin(), line.end(), nullptr, false);
    if (!row.is_object() || !row.contains("event_id") || !row["event_id"].is_string() ||
        row["event_id"].get<std::string>().empty())
        return std::nullopt;
    bool changed = false;
    // A row of the first form is dated by event_ms alone, which a clock before 1970 made
    // negative: the table dates it now, held at its bounds.
    if (!row.contains("event_time") && row.contains("event_ms") &&
        row["event_ms"].is_number_integer()) {
        // An unsigned value may exceed int64_t. Capping it one past LastMs keeps the cast valid
        // and still lands beyond the last second, so FromClock clamps and flags it.
        const int64_t ms = row["event_ms"].is_number_unsigned()
                               ? static_cast<int64_t>(std::min<uint64_t>(
                                     row["event_ms"].get<uint64_t>(), EventTime::LastMs + 1))
                               : row["event_ms"].get<int64_t>();
        // The remainder keeps the sign: -500 becomes 0 s and -500'000'000 ns, which FromClock
        // still sees as before 1970.
        const EventTime t = EventTime::FromClock(ms / 1000, ms % 1000 * 1'000'000);
        row["event_ms"] = static_cast<uint64_t>(t.ms);
        row["event_time"] = TimeText(t.ms);
        if (t.clamped) row["clock_clamped"] = 1;
        changed = true;
    }
    // This must follow the dating above: a negative event_ms would not fit its unsigned column and
    // the row would be lost.
    for (const auto& [name, value] : row.items()) {
        const Column* column = Find(name);
        if (!column || !Fits(*column, value)) return std::nullopt;
    }
    // An untouched row goes back byte for byte, not serialised again.
    return changed ? Compact(row) : std::string(line);
}

}  // namespace sdk
