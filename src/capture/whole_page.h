#pragma once

#include <string>
#include <string_view>

#include "capture/page_reading.h"

// A page's body read when it is held whole: decoded to text in its own
// encoding (UTF-8 for a JSON type), that text read as JSON, and the text it
// stands for scanned for assets. The streamed reading (PageStream) gives the
// same, and hands a body here when it may be a JSON string, whose text is
// only known once it is whole.
namespace WholePage {

// The reading of the body, and in `stored` the bytes index.html holds for
// it: the body as it came, or the string's text for a JSON string that came
// as valid UTF-8. Fails only with std::bad_alloc.
PageReading read(std::string body, std::string_view contentType, std::string &stored);

} // namespace WholePage
