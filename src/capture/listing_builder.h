#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "models/media_model.h"
#include "models/tag_match.h"
#include "text/shared_texts.h"

// Builds the listing of a page's scan. The records live together in blocks
// that the listing's keys share, and equal references share one text, so a
// page of millions of references costs no allocation per record: a record
// and its key take some forty bytes besides the reference's text. Each match
// is its own record, and its key tells it apart from every other.
class ListingBuilder {
public:
    ListingBuilder();

    // The match's record, at the end of the listing (MediaModel::fromRegex).
    void add(const TagMatch &match);

    // The listing so far; the builder starts anew.
    std::vector<std::shared_ptr<const MediaModel>> take();

private:
    std::shared_ptr<std::deque<MediaModel>> m_records;
    SharedTexts m_texts;
    std::vector<std::shared_ptr<const MediaModel>> m_listing;
};
