#include "data/network/http/credential_header.h"

#include <string>

#include "utils/ascii.h"

bool CredentialHeader::matches(std::string_view name)
{
    const std::string lower = Ascii::lowered(Ascii::trimmed(name));
    return lower == "authorization" || lower == "proxy-authorization" || lower == "cookie";
}
