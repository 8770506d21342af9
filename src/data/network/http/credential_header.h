#pragma once

#include <string_view>

// The request headers whose values are secrets: authorization,
// proxy-authorization and cookie.
class CredentialHeader {
public:
    // Compared without regard to letter case or surrounding white space.
    static bool matches(std::string_view name);
};
