#pragma once

#include "models/value.h"

// Request header names as HTTP compares them: without regard to ASCII letter
// case. "Accept" and "ACCEPT" name one header, and a request must not carry it
// twice.
namespace HeaderNames {

// The header map with one entry per name. An entry whose name came before, in
// any letter case, hands its value to that first entry and goes; the first
// entry keeps its place and its spelling. The given map may repeat names (a
// map built entry by entry from text does). Anything but a map comes back as
// it is. Linear in the number of entries.
Value merged(Value headers);

} // namespace HeaderNames
