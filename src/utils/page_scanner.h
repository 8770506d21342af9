#pragma once

#include <functional>
#include <string_view>

#include "utils/tag_match.h"

// Finds asset references in page text with the tag pattern
//   <(link|img|script).*?(href|src|imagesrcset)="(.*?)".*?>
// under ECMAScript rules: case-sensitive, "." never matching a line
// terminator (\n, \r, U+2028, U+2029), matches taken left to right without
// overlap. The text must be valid UTF-8.
//
// One pass over the text, without allocating; the visitor is called during
// it, with views into the text.
class PageScanner {
public:
    using Visitor = std::function<void(const TagMatch &)>;

    // Every match of the tag pattern, in order.
    static void forEachMatch(std::string_view text, const Visitor &visit);

    // Every match whose reference is listed as an asset: the value is
    // present, holds no absolute http(s) address and contains a dot.
    static void forEachAsset(std::string_view text, const Visitor &visit);

    static bool isListedReference(const TagMatch &match);
};
