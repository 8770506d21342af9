#pragma once

#include <string>
#include <string_view>

// Request headers that carry secrets, and how the log shows them.
namespace CredentialHeader {

// The credentials of an origin: authorization, proxy-authorization and
// cookie, which go no further than the origin they were given for. Compared
// without regard to letter case or surrounding white space.
bool matches(std::string_view name);

// Whether the log keeps the header's value out of sight: the name holds, in
// any letter case, "auth", "token", "secret", "key", "password", "passwd",
// "session" or "cookie" (so every credential, and X-Api-Key or
// X-Session-Token too).
bool isSecret(std::string_view name);

// A header name as the log shows it. A name made from a line without a colon
// is that whole line ("Authorization Bearer abc"): when it starts with a
// secret name, everything after that name is masked ("Authorization" then the
// credential mask). Any other name is shown as it is.
std::string shownName(std::string_view name);

} // namespace CredentialHeader
