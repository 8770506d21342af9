#include "ui/screens/home/widgets/content_list_model.h"

#include <algorithm>

namespace {

bool sameKeys(const std::vector<ContentMap::Entry> &a, const std::vector<ContentMap::Entry> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto &x, const auto &y) { return x.key == y.key; });
}

} // namespace

bool ContentListModel::setEntries(std::vector<ContentMap::Entry> entries)
{
    if (sameKeys(entries, m_entries)) {
        m_entries = std::move(entries);
        if (!m_entries.empty()) emit dataChanged(index(0), index(int(m_entries.size()) - 1));
        return false;
    }
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
    return true;
}

int ContentListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant ContentListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_entries.size())) return {};
    const ContentMap::Entry &entry = m_entries[size_t(index.row())];
    const MediaType type = entry.key->type().value_or(MediaType::other);
    switch (role) {
    case FileNameRole: return QString::fromStdString(entry.key->fileName());
    case TypeIndexRole: return int(type);
    case TypeNameRole: return QString::fromUtf8(mediaTypeName(type));
    case StatusRole: return int(entry.status);
    case StatusNameRole: return QString::fromUtf8(contentStatusName(entry.status));
    case Qt::AccessibleTextRole:
        return QStringLiteral("%1, %2, %3")
            .arg(QString::fromStdString(entry.key->fileName()), QString::fromUtf8(mediaTypeName(type)),
                 QString::fromUtf8(contentStatusName(entry.status)));
    default: return {};
    }
}
