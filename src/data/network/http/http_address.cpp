#include "data/network/http/http_address.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "data/network/http/curl_library.h"
#include "text/ascii.h"

#include "platform/log/developer_log.h"

namespace {

void cleanup(void *handle)
{
    curl().url_cleanup(static_cast<CURLU *>(handle));
}

using UrlHandle = std::unique_ptr<void, void (*)(void *)>;

CURLU *url(const UrlHandle &handle)
{
    return static_cast<CURLU *>(handle.get());
}

constexpr unsigned parseFlags = CURLU_URLENCODE | CURLU_ALLOW_SPACE;

std::string part(CURLU *handle, CURLUPart which, unsigned flags = 0)
{
    char *value = nullptr;
    if (curl().url_get(handle, which, &value, flags) != CURLUE_OK || value == nullptr) return {};
    std::string text(value);
    curl().free(value);
    return text;
}

// libcurl reads addresses as C strings: one holding a NUL would be read up
// to it, and so fetched from somewhere else.
void checkNoNul(std::string_view text)
{
    if (text.find('\0') == std::string_view::npos) return;
    throw std::invalid_argument("Invalid address \"" + DeveloperLog::escapeNul(HttpAddress::redactedUnreadable(text))
                                + "\": it holds a NUL character");
}

void check(CURLUcode code, std::string_view text)
{
    if (code != CURLUE_OK) {
        throw std::invalid_argument("Invalid address \"" + HttpAddress::redactedUnreadable(text) + "\": "
                                    + curl().url_strerror(code));
    }
}

// Where the password of the user information lies, as [begin, end) of the
// text: between the first ":" and the last "@" of the authority, which ends at
// the first "/", "?" or "#" after "://".
std::optional<std::pair<size_t, size_t>> passwordIn(std::string_view text)
{
    const size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos) return std::nullopt;
    const size_t authorityStart = schemeEnd + 3;
    const size_t authorityEnd = std::min(text.find_first_of("/?#", authorityStart), text.size());
    const std::string_view authority = text.substr(authorityStart, authorityEnd - authorityStart);
    const size_t at = authority.rfind('@');
    if (at == std::string_view::npos) return std::nullopt;
    const size_t colon = authority.substr(0, at).find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    return std::pair{authorityStart + colon + 1, authorityStart + at};
}

std::string masked(std::string_view text, std::pair<size_t, size_t> password)
{
    std::string out(text.substr(0, password.first));
    out += DeveloperLog::credentialMask;
    out += text.substr(password.second);
    return out;
}

} // namespace

HttpAddress HttpAddress::parse(std::string_view text)
{
    try {
        CurlLibrary::get();
    } catch (const CurlUnavailable &error) {
        // The parser is libcurl's: without it no address can be read.
        throw std::invalid_argument("Invalid address \"" + redactedUnreadable(text) + "\": " + error.what());
    }
    checkNoNul(text);
    UrlHandle handle(curl().url(), &cleanup);
    check(curl().url_set(url(handle), CURLUPART_URL, std::string(text).c_str(), parseFlags), text);
    return HttpAddress(std::move(handle), text, Origin::wholeText);
}

HttpAddress HttpAddress::resolve(std::string_view reference) const
{
    checkNoNul(reference);
    UrlHandle handle(curl().url_dup(static_cast<CURLU *>(m_handle.get())), &cleanup);
    check(curl().url_set(url(handle), CURLUPART_URL, std::string(reference).c_str(), parseFlags), reference);
    return HttpAddress(std::move(handle), reference, Origin::reference);
}

HttpAddress::HttpAddress(std::unique_ptr<void, void (*)(void *)> handle, std::string_view text, Origin origin)
    : m_handle(std::move(handle))
{
    auto *parsed = static_cast<CURLU *>(m_handle.get());
    m_scheme = part(parsed, CURLUPART_SCHEME);
    if (m_scheme != "http" && m_scheme != "https") {
        throw std::invalid_argument("Unsupported address \"" + redacted(text)
                                    + "\": only http and https addresses can be fetched");
    }
    m_text = part(parsed, CURLUPART_URL);
    // A host written with escapes is decoded but not read again: "//%33"
    // comes out as "http://3/", which any later reading (the request itself)
    // takes for "http://0.0.0.3/", and "//%7f" as a host that no reading
    // takes at all. The normal form is the one that reads back as itself, so
    // the text is read once more, and refused when it cannot be. A whole
    // text that came out as itself was just read that very way.
    if (origin == Origin::reference || m_text != text) {
        UrlHandle again(curl().url(), &cleanup);
        check(curl().url_set(url(again), CURLUPART_URL, m_text.c_str(), parseFlags), text);
        if (std::string reread = part(url(again), CURLUPART_URL); reread != m_text) {
            m_handle = std::move(again);
            m_text = std::move(reread);
            parsed = static_cast<CURLU *>(m_handle.get());
        }
    }
    if (part(parsed, CURLUPART_HOST).empty()) {
        throw std::invalid_argument("Invalid address \"" + redacted(text) + "\": no host");
    }
}

std::string HttpAddress::host() const
{
    return Ascii::lowered(part(static_cast<CURLU *>(m_handle.get()), CURLUPART_HOST));
}

std::string HttpAddress::port() const
{
    return part(static_cast<CURLU *>(m_handle.get()), CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

bool HttpAddress::sameOrigin(const HttpAddress &other) const
{
    return m_scheme == other.m_scheme && host() == other.host() && port() == other.port();
}

std::string HttpAddress::redacted(std::string_view text)
{
    const auto password = passwordIn(text);
    return password ? masked(text, *password) : std::string(text);
}

std::string HttpAddress::redactedUnreadable(std::string_view text)
{
    if (const auto password = passwordIn(text)) return masked(text, *password);
    const size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos) return std::string(text);
    const size_t at = text.rfind('@');
    if (at == std::string_view::npos || at < schemeEnd + 3) return std::string(text);
    const size_t colon = text.find(':', schemeEnd + 3);
    if (colon == std::string_view::npos || colon > at) return std::string(text);
    return masked(text, {colon + 1, at});
}
