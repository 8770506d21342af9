#include "ui/screens/home/widgets/asset_list_view.h"

#include <algorithm>

#include <QAccessible>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QScrollBar>

AssetListView::AssetListView(QWidget *parent)
    : QListView(parent)
{
}

void AssetListView::setBottomMargin(int margin)
{
    if (margin == m_bottomMargin) return;
    m_bottomMargin = std::max(0, margin);
    updateGeometries();
}

void AssetListView::updateGeometries()
{
    QScrollBar *bar = verticalScrollBar();
    // The base sets the range without the margin, which would pull a list
    // scrolled into the margin back by it.
    const int value = bar->value();
    QListView::updateGeometries();
    // Scrolled per pixel, the bar's value is the rows' offset: a longer
    // range scrolls the last row up by the margin, over empty room.
    if (m_bottomMargin == 0 || model() == nullptr || model()->rowCount(rootIndex()) == 0) return;
    const int maximum = std::max(0, contentsSize().height() + m_bottomMargin - viewport()->height());
    if (maximum != bar->maximum()) bar->setRange(0, maximum);
    if (value != bar->value()) bar->setValue(std::min(value, maximum));
}

void AssetListView::focusInEvent(QFocusEvent *event)
{
    if (m_rowBeforeFocusLeft.isValid() && !currentIndex().isValid() && selectionModel())
        selectionModel()->setCurrentIndex(m_rowBeforeFocusLeft, QItemSelectionModel::NoUpdate);
    m_rowBeforeFocusLeft = QPersistentModelIndex();
    QListView::focusInEvent(event);
}

void AssetListView::focusOutEvent(QFocusEvent *event)
{
    QListView::focusOutEvent(event);
    // A popup taking the keys for a moment leaves the row current.
    if (event->reason() == Qt::PopupFocusReason || !selectionModel()) return;
    m_rowBeforeFocusLeft = currentIndex();
    selectionModel()->clearCurrentIndex();
    // Readers that keep what they were told hear that the row lost it.
    if (m_rowBeforeFocusLeft.isValid() && QAccessible::isActive()) {
        QAccessible::State focused;
        focused.focused = true;
        QAccessibleStateChangeEvent changed(this, focused);
        changed.setChild(m_rowBeforeFocusLeft.row());
        QAccessible::updateAccessibility(&changed);
    }
}
