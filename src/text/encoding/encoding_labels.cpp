/*
 * Looks labels up by binary search, so the table must stay sorted by label in byte order; a match
 * is exact, case included.
 */
#include "text/encoding/encoding_labels.h"

namespace EncodingLabels {

std::string_view encodingOf(std::string_view label)
{
    const auto found = std::lower_bound(std::begin(all), std::end(all), label,
                                        [](const Label &entry, std::string_view wanted) { return entry.label < wanted; });
    if (found == std::end(all) || found->label != label) return {};
    return found->encoding;
}

} // namespace EncodingLabels
