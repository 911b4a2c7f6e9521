#include "data/LocalDateTime.h"

#include <cstdio>

#include "engine/Time.h"

namespace Kelvarro {

namespace {

bool IsLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must already be 1 to 12, as it indexes the table. February 2000 has 29 days
    // (divisible by 400), February 1900 has 28.
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

// Reads between `minDigits` and `maxDigits` decimal digits at `pos`.
bool ReadNumber(std::string_view text, size_t& pos, int minDigits, int maxDigits, int& value) {
    int digits = 0;
    value = 0;
    // Stopping at maxDigits keeps the value small and leaves further digits for the next Expect to
    // refuse: "123/" reads 12, then finds '3' instead of '/'.
    while (pos < text.size() && digits < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    return digits >= minDigits;
}

bool Expect(std::string_view text, size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

LocalDateTime LocalDateTime::Now() {
    const engine::CalendarTime t = engine::Time::LocalNow();
    return {t.year, t.month, t.day, t.hour, t.minute, t.second};
}

void LocalDateTime::SetNowSource(std::function<LocalDateTime()> source) {
    if (!source) return engine::Time::SetLocalNowSource({});
    // One calendar for the whole game: the save's dates and the names of damaged files.
    engine::Time::SetLocalNowSource([source = std::move(source)] {
        const LocalDateTime t = source();
        return engine::CalendarTime{t.year, t.month, t.day, t.hour, t.minute, t.second};
    });
}

std::string LocalDateTime::Format() const {
    // The stored form has four digits of year: a clock set past the last day they hold (or
    // before the first) is kept as that day, so that what is written can always be read back.
    LocalDateTime t = *this;
    if (t.year > 9999) t = {9999, 12, 31, 23, 59, 59};
    if (t.year < 1) t = {1, 1, 1, 0, 0, 0};
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d %02d:%02d:%02d", t.month, t.day, t.year,
                  t.hour, t.minute, t.second);
    return buffer;
}

std::optional<LocalDateTime> LocalDateTime::Parse(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    LocalDateTime t;
    size_t pos = 0;
    if (!ReadNumber(text, pos, 1, 2, t.month) || !Expect(text, pos, '/') ||
        !ReadNumber(text, pos, 1, 2, t.day) || !Expect(text, pos, '/') ||
        !ReadNumber(text, pos, 4, 4, t.year))
        return std::nullopt;
    // A date alone skips this block and keeps the default midnight.
    if (pos < text.size()) {
        if (!Expect(text, pos, ' ')) return std::nullopt;
        while (pos < text.size() && text[pos] == ' ') ++pos;
        if (!ReadNumber(text, pos, 1, 2, t.hour) || !Expect(text, pos, ':') ||
            !ReadNumber(text, pos, 2, 2, t.minute))
            return std::nullopt;
        // Seconds may be left out: "1/2/2024 9:05" gives 09:05:00, but a trailing ':' without two
        // digits fails.
        if (pos < text.size() &&
            (!Expect(text, pos, ':') || !ReadNumber(text, pos, 2, 2, t.second)))
            return std::nullopt;
        if (pos != text.size()) return std::nullopt;
    }
    // The month checks must precede DaysInMonth, because short-circuiting keeps a month such as 13
    // from reading past its table.
    if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > DaysInMonth(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59)
        return std::nullopt;
    return t;
}

}  // namespace Kelvarro
