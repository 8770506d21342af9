/*
 * Stacks three pages, a message, a blank page and the asset list, and chooses between them each
 * time showEntries receives a new set of entries. The entries first give the list its spoken name,
 * then go to the model, then decide the page. Last, the old statuses are compared with the new
 * ones, so that assistive technology hears about rows that changed in view. The old statuses have
 * to be copied before the model takes the new entries.
 */
#include "ui/screens/home/widgets/content_list.h"

#include <QAccessible>
#include <QLabel>
#include <QScrollBar>

#include "ui/screens/home/widgets/asset_list_view.h"
#include "ui/screens/home/widgets/asset_row_delegate.h"
#include "ui/screens/home/widgets/content_list_model.h"
#include "ui/theme/app_theme.h"

ContentList::ContentList(QWidget *parent)
    : QStackedWidget(parent)
    , m_emptyText(new QLabel(tr("There are no assets to download"), this))
    , m_blank(new QWidget(this))
    , m_view(new AssetListView(this))
    , m_model(new ContentListModel(this))
    , m_delegate(new AssetRowDelegate(m_view))
{
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    m_emptyText->setFont(AppTheme::largeTitleFont());
    m_emptyText->setStyleSheet(QStringLiteral("color: #1C1B1F;"));

    m_view->setModel(m_model);
    // The view does not take ownership of a delegate; this one lives as long as the view because
    // it was created as its child.
    m_view->setItemDelegate(m_delegate);
    m_view->setAccessibleName(tr("Assets"));
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // AssetListView adds its bottom margin to the scroll range in pixels, which is right only
    // while the bar counts pixels and not rows.
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A new width can wrap titles differently and so change row heights; Adjust lays the rows out
    // again on a resize.
    m_view->setResizeMode(QListView::Adjust);
    // Rows are measured in batches as they come into view, so thousands of
    // entries cost little up front.
    m_view->setLayoutMode(QListView::Batched);
    m_view->setBatchSize(200);
    // A slim scroll bar that does not compete with the rows.
    m_view->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
                       "QScrollBar::handle:vertical { background: rgba(0, 0, 0, 60); border-radius: 3px;"
                       " min-height: 32px; margin: 0 1px; }"
                       "QScrollBar::handle:vertical:hover { background: rgba(0, 0, 0, 100); }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    QPalette colours = m_view->palette();
    colours.setColor(QPalette::Base, AppTheme::background());
    m_view->setPalette(colours);

    addWidget(m_emptyText);
    addWidget(m_blank);
    addWidget(m_view);
    setCurrentWidget(m_emptyText);
}

void ContentList::showEntries(std::vector<ContentMap::Entry> entries, bool captureLoading)
{
    // Read now, because the entries are moved into the model before the page is chosen.
    const bool empty = entries.empty();
    // The summary is named before the list shows, so that it is read as the
    // list appears.
    const QString summary = spokenSummary(entries);
    if (m_view->accessibleName() != summary) m_view->setAccessibleName(summary);

    // Stays empty when no assistive technology is active, which also skips the announcement at the
    // end.
    std::vector<ContentStatus> before;
    if (QAccessible::isActive()) {
        before.reserve(m_model->entries().size());
        for (const ContentMap::Entry &entry : m_model->entries()) before.push_back(entry.status);
    }
    if (m_model->setEntries(std::move(entries))) m_view->scrollToTop();
    // While a capture is loading, an empty listing shows the blank page, since it is too early to
    // say that there are no assets.
    if (!empty)
        setCurrentWidget(m_view);
    else
        setCurrentWidget(captureLoading ? m_blank : static_cast<QWidget *>(m_emptyText));
    // Comes after the page is chosen, because the announcement checks whether the list is visible.
    if (!before.empty()) announceChangedRows(before);
}

QString ContentList::spokenSummary(const std::vector<ContentMap::Entry> &entries)
{
    if (entries.empty()) return tr("Assets");
    qsizetype success = 0;
    qsizetype error = 0;
    for (const ContentMap::Entry &entry : entries) {
        if (entry.status == ContentStatus::success) ++success;
        else if (entry.status == ContentStatus::error) ++error;
    }
    const auto count = qsizetype(entries.size());
    // Whatever is neither success nor error counts as pending. Five entries with three successes
    // and one error give "5 assets: 3 success, 1 error, 1 pending"; five untouched ones give
    // "Assets, 5 found".
    const qsizetype pending = count - success - error;
    if (pending == count) return tr("Assets, %1 found").arg(count);
    QString text = tr("%1 %2: %3 success, %4 error")
                       .arg(count)
                       .arg(count == 1 ? tr("asset") : tr("assets"))
                       .arg(success)
                       .arg(error);
    if (pending > 0) text += tr(", %1 pending").arg(pending);
    return text;
}

void ContentList::announceChangedRows(const std::vector<ContentStatus> &before)
{
    const std::vector<ContentMap::Entry> &now = m_model->entries();
    // A new set of rows is announced by the list itself; only rows that kept
    // their place and changed their status need a word. Only the rows in
    // view, which is what a screen reader reads from; others are read afresh
    // when reached.
    if (before.size() != now.size() || !m_view->isVisible()) return;
    const QRect area = m_view->viewport()->rect();
    const QModelIndex top = m_view->indexAt(area.topLeft());
    // No row at the top left corner means that there is nothing in view to announce.
    if (!top.isValid()) return;
    const QModelIndex bottom = m_view->indexAt(QPoint(area.left(), area.bottom()));
    // The lower corner misses when the rows end above it, as with three rows in a tall window; the
    // range then runs to the last row, here 2.
    const int last = bottom.isValid() ? bottom.row() : int(now.size()) - 1;
    for (int row = top.row(); row <= last; ++row) {
        if (before[size_t(row)] == now[size_t(row)].status) continue;
        // A row is no widget of its own, so the event is sent for the view and names the row as
        // its child.
        QAccessibleEvent changed(m_view, QAccessible::NameChanged);
        changed.setChild(row);
        QAccessible::updateAccessibility(&changed);
    }
}

// Both queries read the page now on top instead of a separate flag, so they cannot disagree with
// what is shown.
bool ContentList::showsEmptyText() const
{
    return currentWidget() == m_emptyText;
}

bool ContentList::showsNothing() const
{
    return currentWidget() == m_blank;
}
