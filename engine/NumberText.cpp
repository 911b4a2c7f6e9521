#include "engine/NumberText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace engine {

namespace {

template <class T>
T ReadBack(const char* text) {
    if constexpr (std::is_same_v<T, float>)
        return std::strtof(text, nullptr);
    else
        return std::strtod(text, nullptr);
}

// Decimal digits (no point) and the exponent of the first one, of the fewest digits that read
// back as `value` (finite, positive).
template <class T>
void ShortestDigits(T value, std::string& digits, int& exponent) {
    char buf[64];
    for (int precision = 1; precision <= std::numeric_limits<T>::max_digits10; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision - 1, static_cast<double>(value));
        if (ReadBack<T>(buf) == value || precision == std::numeric_limits<T>::max_digits10) break;
    }
    // buf is d[.ddd]e±XX; the point may be a comma under another locale.
    digits.clear();
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

template <class T>
std::string Shortest(T value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    std::string sign = std::signbit(value) ? "-" : "";
    if (std::isinf(value)) return sign + "inf";
    if (value == 0) return sign + "0";
    std::string digits;
    int e = 0;
    ShortestDigits(std::fabs(value), digits, e);
    int n = static_cast<int>(digits.size());

    std::string fixed;
    if (e >= 0) {
        if (n <= e + 1) {
            // A whole number is written with all its digits, as printf's %.0f does, not with
            // the shortest digits padded with zeros.
            char whole[400];
            std::snprintf(whole, sizeof whole, "%.0f", std::fabs(static_cast<double>(value)));
            fixed = whole;
        } else
            fixed = digits.substr(0, static_cast<size_t>(e + 1)) + "." +
                    digits.substr(static_cast<size_t>(e + 1));
    } else {
        fixed = "0." + std::string(static_cast<size_t>(-e - 1), '0') + digits;
    }

    std::string scientific = digits.substr(0, 1);
    if (n > 1) scientific.append(".").append(digits, 1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "e%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
    scientific += exp;

    return sign + (scientific.size() < fixed.size() ? scientific : fixed);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// True when `text` is a plain decimal number as described in the header.
bool IsDecimal(std::string_view t) {
    size_t i = 0, n = t.size();
    if (i < n && t[i] == '-') ++i;
    size_t digits = 0;
    while (i < n && IsDigit(t[i])) ++i, ++digits;
    if (i < n && t[i] == '.') {
        ++i;
        while (i < n && IsDigit(t[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < n && IsDigit(t[i])) ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    return i == n;
}

template <class T>
std::optional<T> Parse(std::string_view text) {
    std::string_view body = text;
    bool negative = !body.empty() && body[0] == '-';
    if (negative) body.remove_prefix(1);
    if (EqualsNoCase(body, "inf") || EqualsNoCase(body, "infinity"))
        return negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    if (EqualsNoCase(body, "nan"))
        return negative ? -std::numeric_limits<T>::quiet_NaN()
                        : std::numeric_limits<T>::quiet_NaN();
    if (!IsDecimal(text)) return std::nullopt;
    std::string copy(text);
    // The C reader follows the locale's decimal point; the game never changes it from "C".
    T v = ReadBack<T>(copy.c_str());
    if (std::isinf(v)) return std::nullopt;
    return v;
}

}  // namespace

std::string ShortestText(float value) {
    return Shortest(value);
}
std::string ShortestText(double value) {
    return Shortest(value);
}

std::optional<double> ParseDouble(std::string_view text) {
    return Parse<double>(text);
}
std::optional<float> ParseFloat(std::string_view text) {
    return Parse<float>(text);
}

}  // namespace engine
