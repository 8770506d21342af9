#pragma once

#include <vector>

#include <QStackedWidget>

#include "ui/screens/home/content_map.h"

class AssetListView;
class AssetRowDelegate;
class ContentListModel;
class QLabel;

// The asset list: the empty text when there is nothing, else one row per
// entry, built as the rows scroll into view.
class ContentList : public QStackedWidget {
    Q_OBJECT

public:
    explicit ContentList(QWidget *parent = nullptr);

    // Shows these entries until the next call. A new listing (other
    // entries, not just other statuses) is shown from its first row. No
    // entries while a capture is loading show a blank area: the page is not
    // read yet, so it cannot be said to have no assets.
    void showEntries(std::vector<ContentMap::Entry> entries, bool captureLoading);

    // What assistive technology reads as the list's name for these entries:
    // "Assets, 12 found" while all are pending, "12 assets: 10 success,
    // 2 error" once a run has given them their statuses.
    static QString spokenSummary(const std::vector<ContentMap::Entry> &entries);

    bool showsEmptyText() const;
    bool showsNothing() const;
    QLabel *emptyText() const { return m_emptyText; }
    AssetListView *view() const { return m_view; }
    ContentListModel *model() const { return m_model; }
    AssetRowDelegate *delegate() const { return m_delegate; }

private:
    // Tells assistive technology which rows in view changed their status.
    void announceChangedRows(const std::vector<ContentStatus> &before);

    QLabel *m_emptyText;
    QWidget *m_blank;
    AssetListView *m_view;
    ContentListModel *m_model;
    AssetRowDelegate *m_delegate;
};
