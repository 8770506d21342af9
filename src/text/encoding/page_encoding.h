#pragma once

#include <string>
#include <string_view>

// The character encoding of a page, found and applied as a browser does, so
// that references written in Latin-1, Shift_JIS or any other encoding reach
// the scan as the characters they are. Only the encodings of the WHATWG
// Encoding Standard are read, by the names it gives them ("UTF-8",
// "windows-1252", "Shift_JIS", "replacement", ...): a label outside it, such
// as "utf-7" or "utf-32", is no label at all.
namespace PageEncoding {

// Where a page's encoding is read, first match wins: a byte order mark; the
// charset parameter of the Content-Type, when it names a known encoding; a
// <meta charset="..."> or <meta http-equiv="Content-Type" content="...;
// charset=..."> within the first 1024 bytes (UTF-16 read there as UTF-8,
// x-user-defined as windows-1252); else UTF-8. A label of no encoding is
// passed over.
std::string of(std::string_view body, std::string_view contentType);

// The encoding a label names, by the standard's table (EncodingLabels):
// ASCII case and surrounding ASCII white space do not count, and
// "iso-8859-1", "latin1" and "us-ascii" (with their aliases) name
// windows-1252, "utf-16" UTF-16LE, "iso-2022-kr" and its like the
// replacement encoding. Empty for any other label.
std::string named(std::string_view label);

// The value of the charset parameter of a Content-Type value, unquoted;
// empty when it has none.
std::string charsetParameter(std::string_view contentType);

// The label that a <meta> element declares within the first 1024 bytes of the
// page, read as a browser's pre-scan reads it (comments and other tags
// skipped); empty when none does.
std::string declaredByMeta(std::string_view body);

bool isUtf8(std::string_view encoding);

// The body, in the given known encoding, as UTF-8 text. A malformed sequence
// and a NUL both come out as U+FFFD, as a browser reads them in a page.
std::string decoded(std::string_view body, std::string_view encoding);

} // namespace PageEncoding
