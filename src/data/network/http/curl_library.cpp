#include "data/network/http/curl_library.h"

#include <variant>

#include <dlfcn.h>

namespace {

// A fixed soname, never a path: the dynamic loader's own search decides.
constexpr const char *soname = "libcurl.so.4";

std::string loaderError()
{
    const char *text = dlerror();
    return text ? text : "unknown error";
}

template <typename Function>
void resolve(void *library, Function &slot, const char *name)
{
    void *symbol = dlsym(library, name);
    if (!symbol) throw CurlUnavailable("libcurl could not be loaded: " + loaderError());
    slot = reinterpret_cast<Function>(symbol);
}

} // namespace

const CurlLibrary &CurlLibrary::get()
{
    // Loaded at most once; a failure is kept so that it is reported alike each time.
    static const std::variant<CurlLibrary, std::string> loaded = []() -> std::variant<CurlLibrary, std::string> {
        try {
            return load();
        } catch (const CurlUnavailable &error) {
            return std::string(error.what());
        }
    }();
    if (const auto *library = std::get_if<CurlLibrary>(&loaded)) return *library;
    throw CurlUnavailable(std::get<std::string>(loaded));
}

CurlLibrary CurlLibrary::load()
{
    dlerror();
    // Kept loaded for the life of the process: handles and callbacks may
    // outlive any one user.
    void *library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) throw CurlUnavailable("libcurl could not be loaded: " + loaderError());

    CurlLibrary curl;
    try {
        resolve(library, curl.global_init, "curl_global_init");
        resolve(library, curl.easy_init, "curl_easy_init");
        resolve(library, curl.easy_cleanup, "curl_easy_cleanup");
        resolve(library, curl.easy_setopt, "curl_easy_setopt");
        resolve(library, curl.easy_getinfo, "curl_easy_getinfo");
        resolve(library, curl.easy_strerror, "curl_easy_strerror");
        resolve(library, curl.multi_init, "curl_multi_init");
        resolve(library, curl.multi_cleanup, "curl_multi_cleanup");
        resolve(library, curl.multi_setopt, "curl_multi_setopt");
        resolve(library, curl.multi_add_handle, "curl_multi_add_handle");
        resolve(library, curl.multi_remove_handle, "curl_multi_remove_handle");
        resolve(library, curl.multi_socket_action, "curl_multi_socket_action");
        resolve(library, curl.multi_info_read, "curl_multi_info_read");
        resolve(library, curl.url, "curl_url");
        resolve(library, curl.url_set, "curl_url_set");
        resolve(library, curl.url_get, "curl_url_get");
        resolve(library, curl.url_dup, "curl_url_dup");
        resolve(library, curl.url_cleanup, "curl_url_cleanup");
        resolve(library, curl.url_strerror, "curl_url_strerror");
        resolve(library, curl.slist_append, "curl_slist_append");
        resolve(library, curl.slist_free_all, "curl_slist_free_all");
        resolve(library, curl.free, "curl_free");
    } catch (const CurlUnavailable &) {
        dlclose(library);
        throw;
    }

    const CURLcode initialised = curl.global_init(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK) {
        throw CurlUnavailable(std::string("libcurl could not be initialised: ") + curl.easy_strerror(initialised));
    }
    return curl;
}
