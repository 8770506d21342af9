#include "data/network/http/environment_proxy.h"

#include <array>
#include <cstdint>
#include <cstdlib>

#include "data/network/http/http_address.h"
#include "text/ascii.h"

namespace {

std::optional<std::string> variable(const char *name)
{
    const char *value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> firstOf(std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        if (auto value = variable(name)) return value;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> ipv4(std::string_view text)
{
    std::uint32_t address = 0;
    int parts = 0;
    while (parts < 4) {
        std::size_t digits = 0;
        unsigned part = 0;
        while (digits < text.size() && digits < 4 && text[digits] >= '0' && text[digits] <= '9') {
            part = part * 10 + static_cast<unsigned>(text[digits] - '0');
            ++digits;
        }
        if (digits == 0 || digits > 3 || part > 255) return std::nullopt;
        address = address << 8 | part;
        text.remove_prefix(digits);
        if (++parts < 4) {
            if (text.empty() || text.front() != '.') return std::nullopt;
            text.remove_prefix(1);
        }
    }
    if (!text.empty()) return std::nullopt;
    return address;
}

bool matchesAddress(std::string_view host, std::string_view token)
{
    const std::size_t slash = token.find('/');
    const std::string_view network = token.substr(0, slash);
    const auto hostAddress = ipv4(host);
    const auto networkAddress = ipv4(network);
    if (!hostAddress || !networkAddress) return Ascii::equalsIgnoringCase(host, network);
    int bits = 32;
    if (slash != std::string_view::npos) bits = std::atoi(std::string(token.substr(slash + 1)).c_str());
    if (bits <= 0 || bits > 32) bits = 32;
    const std::uint32_t mask = bits == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> bits);
    return (*hostAddress & mask) == (*networkAddress & mask);
}

bool matchesName(std::string_view host, std::string_view token)
{
    if (host.ends_with('.')) host.remove_suffix(1);
    if (token.ends_with('.')) token.remove_suffix(1);
    if (token.starts_with('.')) token.remove_prefix(1);
    if (token.empty()) return false;
    if (token.size() == host.size()) return Ascii::equalsIgnoringCase(token, host);
    return token.size() < host.size() && host[host.size() - token.size() - 1] == '.'
           && Ascii::equalsIgnoringCase(token, host.substr(host.size() - token.size()));
}

// "http://user:secret@proxy:3128/" → "proxy:3128"
std::string serverOf(std::string_view proxy)
{
    std::string_view port = "1080";
    if (const std::size_t schemeEnd = proxy.find("://"); schemeEnd != std::string_view::npos) {
        if (Ascii::equalsIgnoringCase(proxy.substr(0, schemeEnd), "https")) port = "443";
        proxy.remove_prefix(schemeEnd + 3);
    }
    proxy = proxy.substr(0, proxy.find_first_of("/?#"));
    if (const std::size_t at = proxy.rfind('@'); at != std::string_view::npos) proxy.remove_prefix(at + 1);
    std::string_view host = proxy;
    const std::size_t bracketEnd = proxy.starts_with('[') ? proxy.find(']') : std::string_view::npos;
    const std::size_t colon = proxy.find(':', bracketEnd == std::string_view::npos ? 0 : bracketEnd);
    if (colon != std::string_view::npos) {
        host = proxy.substr(0, colon);
        if (colon + 1 < proxy.size()) port = proxy.substr(colon + 1);
    }
    return Ascii::lowered(host) + ":" + std::string(port);
}

} // namespace

bool EnvironmentProxy::isExempt(std::string_view host, std::string_view noProxy)
{
    if (noProxy == "*") return true;
    const bool isAddress = ipv4(host).has_value() || host.find(':') != std::string_view::npos;
    std::size_t index = 0;
    while (index < noProxy.size()) {
        while (index < noProxy.size() && (noProxy[index] == ' ' || noProxy[index] == '\t' || noProxy[index] == ','))
            ++index;
        const std::size_t start = index;
        while (index < noProxy.size() && noProxy[index] != ' ' && noProxy[index] != '\t' && noProxy[index] != ',')
            ++index;
        const std::string_view token = noProxy.substr(start, index - start);
        if (token.empty()) continue;
        if (isAddress ? matchesAddress(host, token) : matchesName(host, token)) return true;
    }
    return false;
}

std::optional<std::string> EnvironmentProxy::serverFor(const HttpAddress &address)
{
    std::optional<std::string> proxy = address.scheme() == "https" ? firstOf({"https_proxy", "HTTPS_PROXY"})
                                                                    : variable("http_proxy");
    if (!proxy) proxy = firstOf({"all_proxy", "ALL_PROXY"});
    if (!proxy || proxy->empty()) return std::nullopt;
    std::string host = address.host();
    if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
    if (const auto noProxy = firstOf({"no_proxy", "NO_PROXY"}); noProxy && isExempt(host, *noProxy)) {
        return std::nullopt;
    }
    return serverOf(*proxy);
}
