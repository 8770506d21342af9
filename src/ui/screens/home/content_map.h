#pragma once

#include <memory>
#include <utility>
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

    // Adds the key at the end, or replaces its status where it stands.
    void set(const Key &key, ContentStatus status);
    // Sets each of the keys in turn, as set() would: one pass for a whole
    // listing.
    void setAll(const std::vector<Key> &keys, ContentStatus status);
    void clear();

    // The keys in order, for walking the map while it may change.
    std::vector<Key> keys() const;

private:
    using IndexEntry = std::pair<const MediaModel *, size_t>; // a key and where its entry stands
    // Where the key's entry is in the index, or where it would go.
    std::vector<IndexEntry>::const_iterator find(const MediaModel *key) const;

    std::vector<Entry> m_entries;
    // Every entry by key, in the keys' order: a listing of millions of
    // entries costs two words an entry to look up.
    std::vector<IndexEntry> m_index;
};
