#pragma once

#include <string_view>

// UTF-8 validation 32 bytes at a time with AVX2, for processors that have it.
// Each byte is checked against the one, two and three before it with three
// 16-entry tables: the first table says which errors the byte before can
// start (by its high nibble), the second narrows them by its low nibble, the
// third keeps those this byte completes. What is left after the three is an
// error, unless it is a continuation byte that the byte two or three back
// asked for.
namespace Utf8Avx2 {

// The same answer as Utf8::isValid; only call it where
// ProcessorFeatures::hasAvx2() is true.
bool isValid(std::string_view text);

} // namespace Utf8Avx2
