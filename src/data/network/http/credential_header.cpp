/*
 * Judges a header by its name alone, and uses the same judgement to decide whether a malformed
 * name needs masking for the log.
 */
#include "data/network/http/credential_header.h"

#include <string>

#include "platform/log/developer_log.h"
#include "text/ascii.h"

namespace {

constexpr std::string_view secretWords[] = {"auth",    "token",  "secret",  "key",
                                            "password", "passwd", "session", "cookie"};

// A character of a header name (an HTTP token).
bool isNameCharacter(char c)
{
    return Ascii::isAlphanumeric(c) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

} // namespace

namespace CredentialHeader {

bool isSecret(std::string_view name)
{
    // Words match anywhere in the name, so "X-Author" counts as secret through "auth".
    const std::string lower = Ascii::lowered(name);
    for (const std::string_view word : secretWords) {
        if (lower.find(word) != std::string::npos) return true;
    }
    return false;
}

std::string shownName(std::string_view name)
{
    size_t start = 0;
    while (start < name.size() && Ascii::isSpace(name[start])) ++start;
    size_t end = start;
    while (end < name.size() && isNameCharacter(name[end])) ++end;
    const std::string_view rest = name.substr(end);
    // With nothing but blanks after the name there is no value to hide, so "Cookie " stays as it
    // is.
    if (end == start || Ascii::trimmed(rest).empty() || !isSecret(name.substr(start, end - start))) {
        return std::string(name);
    }
    // For "  Authorization Bearer abc", start is 2 and end is 15; the leading blanks stay and "
    // Bearer abc" gives way to the mask.
    return std::string(name.substr(0, end)) + std::string(DeveloperLog::credentialMask);
}

} // namespace CredentialHeader
