#pragma once

#include <string>

#include <curl/curl.h>

// What libcurl tells of an easy handle.
namespace CurlInfo {

// A text it tells (CURLINFO_CONTENT_TYPE, CURLINFO_CAPATH, ...): empty when
// it has none, or does not know the item.
std::string text(CURL *handle, CURLINFO which);

} // namespace CurlInfo
