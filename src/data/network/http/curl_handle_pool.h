#pragma once

#include <curl/curl.h>

// Easy handles kept between transfers, as libcurl's own tool keeps one for
// all its addresses: a transfer takes one back with every option at its
// default instead of building a new one. A few are kept; the rest are
// cleaned up. Used on the UI thread only.
namespace CurlHandlePool {

// A handle with every option at its default, or null when none can be had.
CURL *take();
// Takes the handle back once it is out of every multi handle.
void give(CURL *handle);

} // namespace CurlHandlePool
