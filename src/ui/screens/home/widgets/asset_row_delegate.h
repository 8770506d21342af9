#pragma once

#include <QStyledItemDelegate>

#include "ui/screens/home/widgets/auto_shrink_text.h"

class QListView;

// Draws one asset row: the kind's icon, the file name shrunk to two lines,
// the kind chip below it and the status at the end, with a divider above
// every row but the first.
class AssetRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int titleStartSize = 16;
    static constexpr int titleMinSize = 12;

    explicit AssetRowDelegate(QListView *view);

    // The icon for a kind by its index in MediaType's order.
    static char32_t kindGlyph(int typeIndex);
    static QColor dividerColor();

    // The fitted title of a row at the view's present width.
    AutoShrinkText::Fit titleFit(const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    struct Geometry;
    Geometry geometry(const QModelIndex &index, qreal rowWidth) const;

    QListView *m_view;
};
