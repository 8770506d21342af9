#pragma once

#include <string>
#include <string_view>

#include "capture/page_scanner.h"

// Scans a page's decoded text that comes in pieces, finding exactly the
// assets that PageScanner::forEachAsset finds in the whole text, in the same
// order. No match of the tag pattern crosses a line terminator, so every
// piece is scanned up to its last line end at once, and only the line under
// way is held.
//     PageStreamScanner scanner(visit);
//     scanner.feed(text);   // as often as text comes, each piece ending on a whole character
//     scanner.finish();
class PageStreamScanner {
public:
    explicit PageStreamScanner(PageScanner::Visitor visit);

    void feed(std::string_view text);
    // Scans the last line, which no line end closed.
    void finish();

    // The bytes of the line under way.
    size_t heldBytes() const { return m_line.size(); }

private:
    void scan(std::string_view lines);

    PageScanner::Visitor m_visit;
    std::string m_line;
};
