#pragma once

#include <string>
#include <string_view>

#include "models/value.h"

// The text of the headers dialog: one header per line, name, colon, value.
class HeaderLines {
public:
    // Lines end with a line feed, or with a carriage return and a line feed.
    // Each non-empty line becomes an entry: the name is the part before the
    // first ":", the value everything after it, untrimmed ("Accept: */*"
    // gives "Accept" → " */*"). A line without a colon is both name and
    // value. A name given again, in any letter case, keeps its first place and
    // spelling and takes the later value (HeaderNames::merged).
    static Value parse(std::string_view text);

    // The text with the value of every authorization, proxy-authorization or
    // cookie line replaced by the credential mask. Line ends come out as line
    // feeds, whichever of the two ends the line had.
    static std::string masked(std::string_view text);

    // The text form of a header map with those three values masked.
    static std::string maskedForm(const Value &headers);
};
