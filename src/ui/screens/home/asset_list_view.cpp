#include "ui/screens/home/asset_list_view.h"

#include <algorithm>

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
