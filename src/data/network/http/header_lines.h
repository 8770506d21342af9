#pragma once

#include <string>
#include <string_view>

#include "models/value.h"

// The text of the headers dialog: one header per line, name, colon, value.
namespace HeaderLines {

// Lines end with a line feed, or with a carriage return and a line feed.
// Each non-empty line becomes an entry: the name is the part before the first
// ":", the value everything after it, untrimmed ("Accept: */*" gives "Accept"
// → " */*"). A line without a colon is both name and value. A name given
// again, in any letter case, keeps its first place and spelling and takes the
// later value (HeaderNames::merged).
Value parse(std::string_view text);

// The text with every secret kept out of sight (CredentialHeader): the value
// of a line whose name is secret is replaced by the credential mask, and a
// line without a colon shows as its name does (CredentialHeader::shownName).
// Line ends come out as line feeds, whichever of the two ends the line had.
std::string masked(std::string_view text);

// The text form of a header map with the same secrets masked: the value of a
// secret name, and names as CredentialHeader::shownName shows them.
std::string maskedForm(const Value &headers);

} // namespace HeaderLines
