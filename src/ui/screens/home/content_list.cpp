#include "ui/screens/home/content_list.h"

#include <QLabel>
#include <QListView>
#include <QScrollBar>

#include "ui/screens/home/asset_row_delegate.h"
#include "ui/screens/home/content_list_model.h"
#include "ui/theme/app_theme.h"

ContentList::ContentList(QWidget *parent)
    : QStackedWidget(parent)
    , m_emptyText(new QLabel(QStringLiteral("There are no assets to download"), this))
    , m_view(new QListView(this))
    , m_model(new ContentListModel(this))
    , m_delegate(new AssetRowDelegate(m_view))
{
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    m_emptyText->setFont(AppTheme::largeTitleFont());
    m_emptyText->setStyleSheet(QStringLiteral("color: #1C1B1F;"));

    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    m_view->setAccessibleName(QStringLiteral("Assets"));
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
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
    addWidget(m_view);
    setCurrentWidget(m_emptyText);
}

void ContentList::showEntries(std::vector<ContentMap::Entry> entries)
{
    const bool empty = entries.empty();
    m_model->setEntries(std::move(entries));
    setCurrentWidget(empty ? static_cast<QWidget *>(m_emptyText) : m_view);
}

bool ContentList::showsEmptyText() const
{
    return currentWidget() == m_emptyText;
}
