#pragma once

#include <vector>

#include <QAbstractListModel>

#include "ui/screens/home/content_map.h"

// The asset list's rows: a copy of the content map's entries taken at the
// screen's last rebuild, so a row never depends on an entry still existing.
class ContentListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        FileNameRole = Qt::DisplayRole,
        TypeIndexRole = Qt::UserRole + 1, // index of the kind in MediaType's order
        TypeNameRole,
        StatusRole,     // ContentStatus as int
        StatusNameRole,
    };

    using QAbstractListModel::QAbstractListModel;

    // Replaces the rows. The same keys in the same order only refresh the
    // statuses, which keeps the scroll position and selection. True when
    // the rows are a new listing.
    bool setEntries(std::vector<ContentMap::Entry> entries);
    const std::vector<ContentMap::Entry> &entries() const { return m_entries; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    std::vector<ContentMap::Entry> m_entries;
};
