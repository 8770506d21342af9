#include "ui/screens/home/content_map.h"

#include <algorithm>

std::vector<ContentMap::IndexEntry>::const_iterator ContentMap::find(const MediaModel *key) const
{
    return std::lower_bound(m_index.begin(), m_index.end(), key,
                            [](const IndexEntry &entry, const MediaModel *wanted) { return entry.first < wanted; });
}

void ContentMap::set(const Key &key, ContentStatus status)
{
    const auto found = find(key.get());
    if (found != m_index.end() && found->first == key.get()) {
        m_entries[found->second].status = status;
        return;
    }
    // The position is read before the entry is appended: with 3 entries, the new one is recorded
    // at 3.
    m_index.insert(found, {key.get(), m_entries.size()});
    m_entries.push_back({key, status});
}

void ContentMap::setAll(const std::vector<Key> &keys, ContentStatus status)
{
    const auto byKey = [](const IndexEntry &a, const IndexEntry &b) { return a.first < b.first; };
    const size_t entriesBefore = m_entries.size();
    const size_t indexBefore = m_index.size();
    // A listing's keys are new records, each once: they are appended and
    // indexed in one go.
    m_entries.reserve(entriesBefore + keys.size());
    m_index.reserve(indexBefore + keys.size());
    for (const Key &key : keys) {
        m_index.push_back({key.get(), m_entries.size()});
        m_entries.push_back({key, status});
    }
    const auto added = m_index.begin() + std::ptrdiff_t(indexBefore);
    std::sort(added, m_index.end(), byKey);
    std::inplace_merge(m_index.begin(), added, m_index.end(), byKey);
    // Sorting has put equal keys side by side, so checking neighbours finds every repeat.
    const bool repeated = std::adjacent_find(m_index.begin(), m_index.end(), [](const IndexEntry &a, const IndexEntry &b) {
                              return a.first == b.first;
                          }) != m_index.end();
    if (!repeated) return;
    // A key came twice, or was there before: undone, and set one at a time.
    m_entries.resize(entriesBefore);
    // With 5 entries before, positions 5 and up came from this call and go; the rest stay sorted.
    std::erase_if(m_index, [&](const IndexEntry &entry) { return entry.second >= entriesBefore; });
    for (const Key &key : keys) set(key, status);
}

void ContentMap::clear()
{
    m_entries.clear();
    m_index.clear();
}

std::vector<ContentMap::Key> ContentMap::keys() const
{
    std::vector<Key> keys;
    keys.reserve(m_entries.size());
    for (const auto &entry : m_entries) keys.push_back(entry.key);
    return keys;
}
