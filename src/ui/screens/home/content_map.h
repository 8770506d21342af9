#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "models/media_model.h"
#include "ui/screens/home/content_status.h"

// The discovered assets and their statuses, in order of discovery. Keys are
// compared by identity: two records with equal fields are two entries.
class ContentMap {
public:
    using Key = std::shared_ptr<const MediaModel>;
    struct Entry {
        Key key;
        ContentStatus status;
    };

    bool empty() const { return m_entries.empty(); }
    size_t size() const { return m_entries.size(); }
    const Entry &at(size_t index) const { return m_entries.at(index); }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

    bool contains(const Key &key) const { return m_index.contains(key.get()); }

    // Adds the key at the end, or replaces its status where it stands.
    void set(const Key &key, ContentStatus status);
    void clear();

    // The keys in order, for walking the map while it may change.
    std::vector<Key> keys() const;

private:
    std::vector<Entry> m_entries;
    std::unordered_map<const MediaModel *, size_t> m_index;
};
