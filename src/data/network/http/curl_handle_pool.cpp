#include "data/network/http/curl_handle_pool.h"

#include <vector>

#include "data/network/http/curl_library.h"

namespace {

// Transfers run one after another, or a few at once at most.
constexpr std::size_t kept = 4;

// The idle handles, cleaned up when the process ends.
class IdleHandles {
public:
    ~IdleHandles()
    {
        for (CURL *handle : handles) curl().easy_cleanup(handle);
    }
    std::vector<CURL *> handles;
};

std::vector<CURL *> &idle()
{
    // First made by take(), after libcurl was loaded, so gone before it.
    static IdleHandles pool;
    return pool.handles;
}

} // namespace

CURL *CurlHandlePool::take()
{
    // The library first, so that the pool is made after it and gone before.
    const CurlLibrary &library = curl();
    std::vector<CURL *> &handles = idle();
    if (handles.empty()) return library.easy_init();
    CURL *handle = handles.back();
    handles.pop_back();
    return handle;
}

void CurlHandlePool::give(CURL *handle)
{
    if (!handle) return;
    std::vector<CURL *> &handles = idle();
    if (handles.size() >= kept) {
        curl().easy_cleanup(handle);
        return;
    }
    // Every option back to its default, so nothing of one transfer (its
    // address, headers, callbacks and their data) reaches the next.
    curl().easy_reset(handle);
    handles.push_back(handle);
}
