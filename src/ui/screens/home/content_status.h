#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The download state of one asset, each with its display colour.
enum class ContentStatus { pending, success, error };

std::string_view contentStatusName(ContentStatus status);

// ARGB: pending orange 0xFFFF9800, success green 0xFF4CAF50, error red 0xFFF44336.
std::uint32_t contentStatusColor(ContentStatus status);

// "ContentStatus." followed by the name.
std::string toString(ContentStatus status);
