/*
 * Goes through a comma-separated list and keeps the names that the loaded libcurl has no decoder
 * for, asking its feature bits at run time.
 */
#include "data/network/http/content_encodings.h"

#include "data/network/http/curl_library.h"
#include "text/ascii.h"

namespace {

bool decodes(std::string_view encoding)
{
    const curl_version_info_data *info = curl().version_info(CURLVERSION_NOW);
    // Without version information no feature counts as present, which leaves identity as the one
    // encoding decoded.
    const int features = info ? info->features : 0;
    if (Ascii::equalsIgnoringCase(encoding, "identity")) return true;
    if (Ascii::equalsIgnoringCase(encoding, "gzip") || Ascii::equalsIgnoringCase(encoding, "x-gzip")
        || Ascii::equalsIgnoringCase(encoding, "deflate")) {
        return (features & CURL_VERSION_LIBZ) != 0;
    }
    if (Ascii::equalsIgnoringCase(encoding, "br")) return (features & CURL_VERSION_BROTLI) != 0;
    if (Ascii::equalsIgnoringCase(encoding, "zstd")) return (features & CURL_VERSION_ZSTD) != 0;
    return false;
}

} // namespace

std::string ContentEncodings::unknownIn(std::string_view named)
{
    std::string unknown;
    while (!named.empty()) {
        const std::size_t comma = named.find(',');
        const std::string_view encoding = Ascii::trimmed(named.substr(0, comma));
        // After the last comma the rest becomes empty, which ends the loop.
        named = comma == std::string_view::npos ? std::string_view() : named.substr(comma + 1);
        // Empty items are skipped: "br,, foo" without brotli gives "br, foo".
        if (encoding.empty() || decodes(encoding)) continue;
        if (!unknown.empty()) unknown += ", ";
        unknown += encoding;
    }
    return unknown;
}
