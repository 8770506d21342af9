/*
 * Walks a dynamic value recursively and appends its text to one output string. The same walk
 * serves of(), which sets no limit, and ofAtMost(), where each level gives up once the output is
 * past the limit, so a cut text lacks its closing brackets. Doubles go through ofDouble(), which
 * takes the shortest round-trip digits and places the decimal point itself.
 */
#include "models/value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// The largest size_t: no output can grow past it, so the limit checks never stop the walk.
constexpr size_t unlimited = static_cast<size_t>(-1);

// Appends no more of the text than takes the output one byte past the limit.
void appendUpTo(std::string &out, const std::string &text, size_t limit)
{
    if (limit == unlimited) {
        out += text;
        return;
    }
    // The one byte too many is what tells callers up the recursion to stop. With limit 10 and 4
    // bytes written, room is 7, which takes the output to 11.
    const size_t room = out.size() > limit ? 0 : limit + 1 - out.size();
    out.append(text, 0, std::min(room, text.size()));
}

// Appends the text form of the value; stops once the output is past the limit.
void append(std::string &out, const Value &value, size_t limit)
{
    if (out.size() > limit) return;
    switch (value.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded:
        out += "null";
        break;
    case Value::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        break;
    case Value::value_t::number_integer:
        out += std::to_string(value.get<std::int64_t>());
        break;
    case Value::value_t::number_unsigned:
        out += std::to_string(value.get<std::uint64_t>());
        break;
    case Value::value_t::number_float:
        out += ValueText::ofDouble(value.get<double>());
        break;
    case Value::value_t::string:
        appendUpTo(out, value.get_ref<const std::string &>(), limit);
        break;
    case Value::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto &item : value) {
            if (!first) out += ", ";
            first = false;
            append(out, item, limit);
            // Ends a long list early. Separators and numbers are appended whole, so the output may
            // be several bytes over by now; ofAtMost() trims it.
            if (out.size() > limit) return;
        }
        out += ']';
        break;
    }
    case Value::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto &[key, item] : value.items()) {
            if (!first) out += ", ";
            first = false;
            appendUpTo(out, key, limit);
            out += ": ";
            append(out, item, limit);
            if (out.size() > limit) return;
        }
        out += '}';
        break;
    }
    case Value::value_t::binary: {
        out += '[';
        bool first = true;
        for (const auto byte : value.get_binary()) {
            if (!first) out += ", ";
            first = false;
            out += std::to_string(static_cast<unsigned>(byte));
            if (out.size() > limit) return;
        }
        out += ']';
        break;
    }
    }
}

} // namespace

namespace ValueText {

std::string of(const Value &value)
{
    if (value.is_string()) return value.get_ref<const std::string &>();
    std::string out;
    append(out, value, unlimited);
    return out;
}

std::string ofAtMost(const Value &value, size_t limit)
{
    std::string out;
    append(out, value, limit);
    // (limit + 1 would wrap for the largest limit, which every text fits.)
    if (limit != unlimited && out.size() > limit + 1) out.resize(limit + 1);
    return out;
}

std::string ofDouble(double value)
{
    // Neither NaN nor infinity has the digits and exponent that the code below takes apart.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // -0.0 compares equal to 0, so only the sign bit tells the two apart.
    if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";

    // Shortest round-trip digits and their decimal exponent.
    char buffer[64];
    // The shortest form of a double has at most 17 digits, so the buffer always suffices. The sign
    // is left out here and put back below.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                      std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<size_t>(result.ptr - buffer));
    const size_t e = scientific.find('e');
    std::string digits;
    for (const char c : scientific.substr(0, e)) {
        if (c != '.') digits += c;
    }
    const int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());
    const int k = static_cast<int>(digits.size());
    // 1234.5 is written "1.2345e+03": digits "12345", k = 5, n = 4, so the point goes after the
    // fourth digit.
    const int n = exponent + 1; // the value is 0.digits × 10^n

    std::string out = value < 0 ? "-" : "";
    if (k <= n && n <= 21) {
        out += digits;
        // Fills up to the point: 1500 has digits "15" and n = 4, which gives "1500.0".
        out.append(static_cast<size_t>(n - k), '0');
        out += ".0";
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, static_cast<size_t>(n));
        out += '.';
        out += digits.substr(static_cast<size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        // 0.00012 has digits "12" and n = -3: three zeros follow the point.
        out.append(static_cast<size_t>(-n), '0');
        out += digits;
    } else {
        // One digit stands before the point, so the exponent is n - 1: 1.5e21 has n = 22 and gives
        // "1.5e+21". A single digit gets no point, as in "1e-7".
        out += digits.substr(0, 1);
        if (k > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += n - 1 >= 0 ? "+" : "-";
        out += std::to_string(std::abs(n - 1));
    }
    return out;
}

} // namespace ValueText
