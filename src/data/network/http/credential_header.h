#pragma once

#include <string>
#include <string_view>

// Request headers that carry secrets: how the log shows them, and which go
// no further than the origin they were given for.
namespace CredentialHeader {

// Whether the header holds a secret: the name holds, in any letter case,
// "auth", "token", "secret", "key", "password", "passwd", "session" or
// "cookie" (so Authorization, Proxy-Authorization and Cookie, and X-Api-Key
// or X-Session-Token too). The log keeps its value out of sight, and a
// redirect to another origin leaves it behind.
bool isSecret(std::string_view name);

// A header name as the log shows it. A name made from a line without a colon
// is that whole line ("Authorization Bearer abc"): when it starts with a
// secret name, everything after that name is masked ("Authorization" then the
// credential mask). Any other name is shown as it is.
std::string shownName(std::string_view name);

} // namespace CredentialHeader
