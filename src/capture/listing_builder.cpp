#include "capture/listing_builder.h"

#include <utility>

ListingBuilder::ListingBuilder()
    : m_records(std::make_shared<std::deque<MediaModel>>())
{
}

void ListingBuilder::add(const TagMatch &match)
{
    // A deque never moves what it holds: the key points at its record for good.
    m_records->push_back(MediaModel::fromRegex(match, m_texts));
    m_listing.emplace_back(m_records, &m_records->back());
}

std::vector<std::shared_ptr<const MediaModel>> ListingBuilder::take()
{
    m_records = std::make_shared<std::deque<MediaModel>>();
    m_texts = SharedTexts();
    return std::exchange(m_listing, {});
}
