#include "ui/screens/home/content_map.h"

void ContentMap::set(const Key &key, ContentStatus status)
{
    const auto [found, added] = m_index.try_emplace(key.get(), m_entries.size());
    if (added) m_entries.push_back({key, status});
    else m_entries[found->second].status = status;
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
