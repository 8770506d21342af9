/*
 * Finds the largest binary unit that fits the count and rounds down with integer division alone,
 * so no floating point is involved.
 */
#include "text/byte_size.h"

#include <array>

std::string ByteSize::text(std::uint64_t bytes)
{
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    static constexpr std::array<const char *, 6> units = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    std::size_t unit = 0;
    std::uint64_t scale = 1024; // bytes in one of units[unit]
    while (unit + 1 < units.size() && bytes / scale >= 1024) {
        scale *= 1024;
        ++unit;
    }
    const std::uint64_t whole = bytes / scale;
    std::string out = std::to_string(whole);
    if (whole < 10) {
        out += '.';
        // For 1536 bytes, whole is 1 and the remainder 512; 512 * 10 / 1024 gives 5, hence "1.5
        // KiB".
        out += static_cast<char>('0' + (bytes % scale) * 10 / scale); // no overflow: the remainder is below 2^60
    }
    out += ' ';
    out += units[unit];
    return out;
}
