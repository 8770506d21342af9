#include "data/network/http/curl_library.h"

#include <array>
#include <variant>

#include <QLibrary>

namespace {

// The names libcurl goes by, tried in order: file names only, never a path,
// so that the system's own search for libraries decides where it comes from.
#if defined(Q_OS_WIN)
// MinGW builds (MSYS2's among them), then builds made with CMake (vcpkg's
// among them), then the 64-bit builds from curl's own site.
constexpr std::array names{"libcurl-4.dll", "libcurl.dll", "libcurl-x64.dll"};
#elif defined(Q_OS_MACOS)
// The system's own, then one installed without its version in the name.
constexpr std::array names{"libcurl.4.dylib", "libcurl.dylib"};
#else
// Soname 4, the ABI of the header this program is built against.
constexpr std::array names{"libcurl.so.4"};
#endif

template <typename Function>
void resolve(QLibrary &library, Function &slot, const char *name)
{
    const QFunctionPointer symbol = library.resolve(name);
    if (!symbol) throw CurlUnavailable("libcurl could not be loaded: " + library.errorString().toStdString());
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

std::optional<std::string> CurlLibrary::refusalOf(unsigned int versionNumber, const char *version)
{
    constexpr unsigned int oldestServing = 0x075500; // 7.85.0
    if (versionNumber >= oldestServing) return std::nullopt;
    return "libcurl " + std::string(version ? version : "of an unknown version")
           + " is too old: Pellmire needs libcurl 7.85.0 or later";
}

CurlLibrary CurlLibrary::load()
{
    std::string failures;
    for (const char *name : names) {
        QLibrary library(QString::fromLatin1(name));
        // Kept loaded for the life of the process: handles and callbacks may
        // outlive any one user. This QLibrary going away does not unload it,
        // and the hint keeps any later unload, by anyone, from doing so.
        // Its symbols are all bound on loading, so that a broken library
        // fails here rather than in the middle of a transfer.
        library.setLoadHints(QLibrary::PreventUnloadHint | QLibrary::ResolveAllSymbolsHint);
        if (library.load()) return bind(library);
        // Qt's text names the library tried and the system's reason.
        if (!failures.empty()) failures += "; ";
        failures += library.errorString().toStdString();
    }
    throw CurlUnavailable("libcurl could not be loaded: " + failures);
}

CurlLibrary CurlLibrary::bind(QLibrary &library)
{
    CurlLibrary curl;
    resolve(library, curl.global_init, "curl_global_init");
    resolve(library, curl.version_info, "curl_version_info");
    resolve(library, curl.easy_init, "curl_easy_init");
    resolve(library, curl.easy_cleanup, "curl_easy_cleanup");
    resolve(library, curl.easy_reset, "curl_easy_reset");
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
    resolve(library, curl.multi_assign, "curl_multi_assign");
    resolve(library, curl.multi_strerror, "curl_multi_strerror");
    resolve(library, curl.url, "curl_url");
    resolve(library, curl.url_set, "curl_url_set");
    resolve(library, curl.url_get, "curl_url_get");
    resolve(library, curl.url_dup, "curl_url_dup");
    resolve(library, curl.url_cleanup, "curl_url_cleanup");
    resolve(library, curl.url_strerror, "curl_url_strerror");
    resolve(library, curl.slist_append, "curl_slist_append");
    resolve(library, curl.slist_free_all, "curl_slist_free_all");
    resolve(library, curl.free, "curl_free");

    const curl_version_info_data *version = curl.version_info(CURLVERSION_NOW);
    if (!version) throw CurlUnavailable("libcurl could not be loaded: it does not tell its version");
    if (auto refusal = refusalOf(version->version_num, version->version)) throw CurlUnavailable(*refusal);

    const CURLcode initialised = curl.global_init(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK) {
        throw CurlUnavailable(std::string("libcurl could not be initialised: ") + curl.easy_strerror(initialised));
    }
    return curl;
}
