/*
 * Copies libcurl's text into a string, since the handle owns the original.
 */
#include "data/network/http/curl_info.h"

#include "data/network/http/curl_library.h"

std::string CurlInfo::text(CURL *handle, CURLINFO which)
{
    char *value = nullptr;
    if (curl().easy_getinfo(handle, which, &value) != CURLE_OK || value == nullptr) return {};
    return value;
}
