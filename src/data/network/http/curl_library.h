#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include <curl/curl.h>

class QLibrary;

// libcurl, loaded on first use rather than linked: the library and the
// dozens it pulls in (TLS, Kerberos, LDAP...) cost memory and start-up time
// that a session pays only once it makes a request. The header still gives
// the types and constants; soname 4 keeps that ABI (libcurl.so.4 on Linux,
// libcurl.4.dylib on macOS, libcurl-4.dll or libcurl.dll on Windows).
//     curl().easy_setopt(handle, CURLOPT_URL, address);
class CurlLibrary {
public:
    // Loads the library and runs its global initialisation on the first call;
    // every later call returns the same library or fails the same way.
    // Throws CurlUnavailable when the library or one of its functions is missing.
    static const CurlLibrary &get();

    // Why a libcurl of this version (CURLVERSION_NOW's version_num and text)
    // cannot serve, or nothing when it can: one older than 7.85 would let
    // pass the option that keeps transfers to http and https.
    static std::optional<std::string> refusalOf(unsigned int versionNumber, const char *version);

    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_version_info) version_info = nullptr;

    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_reset) easy_reset = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;

    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_setopt) multi_setopt = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_socket_action) multi_socket_action = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_assign) multi_assign = nullptr;
    decltype(&::curl_multi_strerror) multi_strerror = nullptr;

    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_url_get) url_get = nullptr;
    decltype(&::curl_url_dup) url_dup = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;
    decltype(&::curl_url_strerror) url_strerror = nullptr;

    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;

    decltype(&::curl_free) free = nullptr;

private:
    CurlLibrary() = default;
    static CurlLibrary load();
    static CurlLibrary bind(QLibrary &library);
};

// Why libcurl cannot be used in this process.
class CurlUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The loaded library; see CurlLibrary::get.
inline const CurlLibrary &curl()
{
    return CurlLibrary::get();
}
