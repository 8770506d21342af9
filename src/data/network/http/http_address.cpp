#include "data/network/http/http_address.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>

#include <curl/curl.h>

#include "platform/developer_log.h"

namespace {

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

constexpr unsigned parseFlags = CURLU_URLENCODE | CURLU_ALLOW_SPACE;

std::string part(CURLU *handle, CURLUPart which, unsigned flags = 0)
{
    char *value = nullptr;
    if (curl_url_get(handle, which, &value, flags) != CURLUE_OK || value == nullptr) return {};
    std::string text(value);
    curl_free(value);
    return text;
}

void check(CURLUcode code, std::string_view text)
{
    if (code != CURLUE_OK) {
        throw std::invalid_argument("Invalid address \"" + HttpAddress::redacted(text) + "\": "
                                    + curl_url_strerror(code));
    }
}

} // namespace

HttpAddress HttpAddress::parse(std::string_view text)
{
    UrlHandle handle(curl_url(), &curl_url_cleanup);
    check(curl_url_set(handle.get(), CURLUPART_URL, std::string(text).c_str(), parseFlags), text);
    return fromCurl(handle.get(), text);
}

HttpAddress HttpAddress::resolve(std::string_view reference) const
{
    UrlHandle handle(curl_url(), &curl_url_cleanup);
    check(curl_url_set(handle.get(), CURLUPART_URL, m_text.c_str(), parseFlags), m_text);
    check(curl_url_set(handle.get(), CURLUPART_URL, std::string(reference).c_str(), parseFlags), reference);
    return fromCurl(handle.get(), reference);
}

HttpAddress HttpAddress::fromCurl(void *opaque, std::string_view text)
{
    auto *handle = static_cast<CURLU *>(opaque);
    HttpAddress address;
    address.m_scheme = part(handle, CURLUPART_SCHEME);
    if (address.m_scheme != "http" && address.m_scheme != "https") {
        throw std::invalid_argument("Unsupported address \"" + redacted(text)
                                    + "\": only http and https addresses can be fetched");
    }
    address.m_text = part(handle, CURLUPART_URL);
    address.m_host = part(handle, CURLUPART_HOST);
    for (char &c : address.m_host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    address.m_port = part(handle, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (address.m_host.empty()) throw std::invalid_argument("Invalid address \"" + redacted(text) + "\": no host");
    return address;
}

bool HttpAddress::sameOrigin(const HttpAddress &other) const
{
    return m_scheme == other.m_scheme && m_host == other.m_host && m_port == other.m_port;
}

std::string HttpAddress::redacted(std::string_view text)
{
    const size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos) return std::string(text);
    const size_t authorityStart = schemeEnd + 3;
    const size_t authorityEnd = std::min(text.find_first_of("/?#", authorityStart), text.size());
    const std::string_view authority = text.substr(authorityStart, authorityEnd - authorityStart);
    const size_t at = authority.rfind('@');
    if (at == std::string_view::npos) return std::string(text);
    const size_t colon = authority.substr(0, at).find(':');
    if (colon == std::string_view::npos) return std::string(text);
    std::string out(text.substr(0, authorityStart + colon + 1));
    out += DeveloperLog::credentialMask;
    out += text.substr(authorityStart + at);
    return out;
}
