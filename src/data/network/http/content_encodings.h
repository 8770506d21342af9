#pragma once

#include <string>
#include <string_view>

// The content encodings this libcurl decodes: identity always, gzip and
// deflate with zlib, br with brotli, zstd with zstd.
namespace ContentEncodings {

// The encodings of a Content-Encoding list ("br, gzip") that this libcurl
// does not decode, as named and in order, separated by ", "; empty when it
// decodes them all.
std::string unknownIn(std::string_view named);

} // namespace ContentEncodings
