#pragma once

#include <optional>
#include <string>
#include <string_view>

class HttpAddress;

// The proxy that libcurl takes from the environment for an address, read by
// the same rules, so that a failure on the way to it can name it: for http
// "http_proxy" (never HTTP_PROXY, which a CGI program may have been handed
// by a request), for https "https_proxy" or "HTTPS_PROXY", else "all_proxy"
// or "ALL_PROXY"; none when "no_proxy" (or "NO_PROXY") names the host, as
// "*", the host itself, a domain it lies in, or a range of IPv4 addresses.
namespace EnvironmentProxy {

// The proxy's "host:port" (port 1080 when its address names none, 443 for
// an https proxy), or nothing when the address goes straight to its server.
std::optional<std::string> serverFor(const HttpAddress &address);

// Whether the no_proxy list names the host (lower case, IPv6 without brackets).
bool isExempt(std::string_view host, std::string_view noProxy);

} // namespace EnvironmentProxy
