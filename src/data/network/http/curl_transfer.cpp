#include "data/network/http/curl_transfer.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "data/network/http/curl_library.h"

namespace {

constexpr const char *userAgent = "Pellmire/0.1";

std::string info(CURL *handle, CURLINFO which)
{
    char *value = nullptr;
    if (curl().easy_getinfo(handle, which, &value) != CURLE_OK || value == nullptr) return {};
    return value;
}

} // namespace

CurlTransfer::CurlTransfer(const std::string &address, const std::vector<std::string> &headerLines)
    : m_handle(curl().easy_init())
{
    // Appended at the tail: slist_append walks the list it is given to its
    // end, and the whole list each time would make many headers quadratic.
    curl_slist *tail = nullptr;
    for (const auto &line : headerLines) {
        curl_slist *appended = curl().slist_append(tail, line.c_str());
        if (appended == nullptr) continue; // out of memory: the line is left out
        if (m_headers == nullptr) m_headers = appended;
        tail = tail == nullptr ? appended : tail->next;
    }
    curl().easy_setopt(m_handle, CURLOPT_URL, address.c_str());
    curl().easy_setopt(m_handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(m_handle, CURLOPT_FOLLOWLOCATION, 0L); // the client follows redirects itself
    curl().easy_setopt(m_handle, CURLOPT_HTTPHEADER, m_headers);
    curl().easy_setopt(m_handle, CURLOPT_USERAGENT, userAgent);
    curl().easy_setopt(m_handle, CURLOPT_ACCEPT_ENCODING, ""); // every encoding libcurl can decode
    curl().easy_setopt(m_handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl().easy_setopt(m_handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl().easy_setopt(m_handle, CURLOPT_NOSIGNAL, 1L);
    curl().easy_setopt(m_handle, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl().easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
    curl().easy_setopt(m_handle, CURLOPT_WRITEDATA, this);
    curl().easy_setopt(m_handle, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
    curl().easy_setopt(m_handle, CURLOPT_HEADERDATA, this);
    curl().easy_setopt(m_handle, CURLOPT_PRIVATE, this);
}

CurlTransfer::~CurlTransfer()
{
    curl().easy_cleanup(m_handle);
    curl().slist_free_all(m_headers);
}

void CurlTransfer::finish(CURLcode result)
{
    m_result = result;
    m_finished = true;
    if (m_waiting) std::exchange(m_waiting, nullptr).resume();
}

std::string CurlTransfer::errorText() const
{
    std::string text = curl().easy_strerror(m_result);
    if (m_errorBuffer[0] != '\0') text += ": " + std::string(m_errorBuffer);
    return text;
}

long CurlTransfer::statusCode() const
{
    long status = 0;
    curl().easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

std::string CurlTransfer::contentType() const
{
    return info(m_handle, CURLINFO_CONTENT_TYPE);
}

std::string CurlTransfer::redirectAddress() const
{
    return info(m_handle, CURLINFO_REDIRECT_URL);
}

size_t CurlTransfer::onBody(char *data, size_t size, size_t count, void *self)
{
    auto *transfer = static_cast<CurlTransfer *>(self);
    auto &body = transfer->m_body;
    if (body.empty()) {
        curl_off_t announced = -1;
        curl().easy_getinfo(transfer->m_handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        // Trusted only as far as a sensible first allocation goes.
        if (announced > 0) body.reserve(static_cast<size_t>(std::min<curl_off_t>(announced, 64 << 20)));
    }
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(data);
    body.insert(body.end(), bytes, bytes + size * count);
    return size * count;
}

size_t CurlTransfer::onHeader(char *data, size_t size, size_t count, void *self)
{
    // Keep the reason phrase of the last status line ("HTTP/1.1 404 Not Found").
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        std::string_view rest = line;
        for (int field = 0; field < 2; ++field) {
            const size_t space = rest.find(' ');
            rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        }
        while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) rest.remove_suffix(1);
        static_cast<CurlTransfer *>(self)->m_statusMessage = std::string(rest);
    }
    return size * count;
}
