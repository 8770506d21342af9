#pragma once

#include <functional>
#include <string_view>

#include "models/tag_match.h"

// Finds asset references in a page's decoded text, the UTF-8 that the page's
// body becomes in its own encoding (ResponseBody, PageEncoding), with the tag
// pattern
//   <(link|img|script).*?(href|src|imagesrcset)="(.*?)".*?>
// under ECMAScript rules: case-sensitive, "." never matching a line
// terminator (\n, \r, U+2028, U+2029), matches taken left to right without
// overlap. A byte that is not part of well-formed UTF-8 is a character no "."
// takes, so it ends the tag it stands in as a line end does.
//
// One pass over the text; the visitor is called during it, with views into
// the text.
namespace PageScanner {

using Visitor = std::function<void(const TagMatch &)>;

// Every match of the tag pattern, in order.
void forEachMatch(std::string_view text, const Visitor &visit);

// Every match whose reference is listed as an asset: the value is present,
// holds no absolute http(s) address and contains a dot.
void forEachAsset(std::string_view text, const Visitor &visit);

bool isListedReference(const TagMatch &match);

} // namespace PageScanner
