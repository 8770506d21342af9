/*
 * Maps each status to its name and ARGB colour, and builds the prefixed text from the name.
 */
#include "ui/screens/home/content_status.h"

std::string_view contentStatusName(ContentStatus status)
{
    switch (status) {
    case ContentStatus::pending: return "pending";
    case ContentStatus::success: return "success";
    case ContentStatus::error: return "error";
    }
    // Reached only by a value outside the enumerators, which then reads as pending.
    return "pending";
}

std::uint32_t contentStatusColor(ContentStatus status)
{
    switch (status) {
    case ContentStatus::pending: return 0xFFFF9800;
    case ContentStatus::success: return 0xFF4CAF50;
    case ContentStatus::error: return 0xFFF44336;
    }
    return 0xFFFF9800;
}

std::string toString(ContentStatus status)
{
    return "ContentStatus." + std::string(contentStatusName(status));
}
