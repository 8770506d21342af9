#pragma once

#include <cstdint>
#include <string>

// Short human forms of byte counts, in binary units.
namespace ByteSize {

// "512 bytes", "1.5 KiB", "212 MiB", "3.9 GiB": one decimal below 10 of a
// unit, whole units above; rounded down, so never more than there is.
std::string text(std::uint64_t bytes);

} // namespace ByteSize
