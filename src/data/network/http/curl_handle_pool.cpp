#include "data/network/http/curl_handle_pool.h"

#include "data/network/http/curl_library.h"

namespace {

// Transfers run one after another, or a few at once at most.
constexpr std::size_t kept = 4;

} // namespace

CurlHandlePool &CurlHandlePool::instance()
{
    // First made by take(), after libcurl was loaded, so gone before it.
    static CurlHandlePool pool;
    return pool;
}

CurlHandlePool::~CurlHandlePool()
{
    for (CURL *handle : m_idle) curl().easy_cleanup(handle);
}

CURL *CurlHandlePool::take()
{
    // The library first, so that the pool is made after it and gone before.
    const CurlLibrary &library = curl();
    std::vector<CURL *> &idle = instance().m_idle;
    if (idle.empty()) return library.easy_init();
    CURL *handle = idle.back();
    idle.pop_back();
    return handle;
}

void CurlHandlePool::give(CURL *handle)
{
    if (!handle) return;
    std::vector<CURL *> &idle = instance().m_idle;
    if (idle.size() >= kept) {
        curl().easy_cleanup(handle);
        return;
    }
    // Every option back to its default, so nothing of one transfer (its
    // address, headers, callbacks and their data) reaches the next.
    curl().easy_reset(handle);
    idle.push_back(handle);
}
