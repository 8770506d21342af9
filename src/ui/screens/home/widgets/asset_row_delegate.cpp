/*
 * Measures and paints one asset row from the roles of its model index. sizeHint, titleFit and
 * paint all take their numbers from geometry, so the height reserved for a row matches what is
 * drawn in it as long as the row is painted at the viewport width it was measured at. The status
 * gets its natural width first, the title is fitted into what remains, and the title's height then
 * decides how tall the row is.
 */
#include "ui/screens/home/widgets/asset_row_delegate.h"

#include <QListView>
#include <QPainter>
#include <QPainterPath>

#include "ui/screens/home/content_status.h"
#include "ui/screens/home/widgets/content_list_model.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/material_icons.h"
#include "utils/app_utils/widget_extensions/extend_padding.h"

namespace {

constexpr qreal sidePadding = 16;
constexpr qreal verticalPadding = 8;
constexpr qreal iconSize = 24;
constexpr qreal gap = 16;
// The chip sits under the title as paddingLRTB would set it.
constexpr qreal chipGap = ExtendPadding::marginsLRTB.top();
constexpr qreal chipPaddingH = 8;
constexpr qreal chipPaddingV = 2;
constexpr qreal minRowHeight = 56;
QFont titleFont()
{
    return AppTheme::font(14, QFont::Bold);
}

QFont chipFont()
{
    return AppTheme::font(12, QFont::Bold);
}

QFont statusFont()
{
    return AppTheme::font(14, QFont::Bold);
}

} // namespace

// titleLeft counts from the row's left edge, so paint adds the row's own left to it; the other
// numbers are sizes.
struct AssetRowDelegate::Geometry {
    qreal titleLeft = 0;
    qreal titleWidth = 0;
    qreal statusWidth = 0;
    AutoShrinkText::Fit title;
    qreal chipHeight = 0;
    qreal height = 0;
};

AssetRowDelegate::AssetRowDelegate(QListView *view)
    : QStyledItemDelegate(view)
    , m_view(view)
{
}

char32_t AssetRowDelegate::kindGlyph(int typeIndex)
{
    // Indexes other than 0, 1 and 2 get the code icon. A missing role reads as 0 through toInt and
    // so shows the photo icon.
    switch (typeIndex) {
    case 0: return MaterialIcons::photo;
    case 1: return MaterialIcons::musicNote;
    case 2: return MaterialIcons::videocam;
    default: return MaterialIcons::code;
    }
}

QColor AssetRowDelegate::dividerColor()
{
    return QColor::fromRgb(0xE0, 0xE0, 0xE0);
}

AssetRowDelegate::Geometry AssetRowDelegate::geometry(const QModelIndex &index, qreal rowWidth) const
{
    Geometry g;
    const QString status = index.data(ContentListModel::StatusNameRole).toString();
    g.statusWidth = QFontMetricsF(statusFont()).horizontalAdvance(status);
    g.titleLeft = sidePadding + iconSize + gap;
    // In a row 400 wide with a status of 60, the title starts at 56 and gets 400 - 16 - 60 - 16 -
    // 56 = 252. The floor of 1 keeps the width positive for the text layout when the view is very
    // narrow.
    g.titleWidth = qMax<qreal>(1, rowWidth - sidePadding - g.statusWidth - gap - g.titleLeft);
    g.title = AutoShrinkText::fit(index.data(ContentListModel::FileNameRole).toString(), titleFont(), g.titleWidth,
                                  titleStartSize, titleMinSize);
    g.chipHeight = QFontMetricsF(chipFont()).height() + 2 * chipPaddingV;
    // A title of 19 and a chip of 19 need 54 plus the chip gap; a sum below 56 is raised to 56,
    // and a second title line makes the row grow.
    g.height = qMax(minRowHeight, verticalPadding + g.title.height + chipGap + g.chipHeight + verticalPadding);
    return g;
}

AutoShrinkText::Fit AssetRowDelegate::titleFit(const QModelIndex &index) const
{
    return geometry(index, m_view->viewport()->width()).title;
}

QSize AssetRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // How the title wraps depends on the width, so the row is measured at the viewport's width.
    // The height is rounded up, 61.2 to 62, because cutting the fraction off would leave the row
    // shorter than its content.
    const qreal width = m_view->viewport()->width();
    return {int(width), int(std::ceil(geometry(index, width).height))};
}

void AssetRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRectF row(option.rect);
    const Geometry g = geometry(index, row.width());
    // The view hands the same painter on to the next row, so the pen, brush, font and hints set
    // here are put back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);

    if (index.row() > 0) {
        painter->fillRect(QRectF(row.left(), row.top(), row.width(), 1), dividerColor());
    }
    // On rows with a divider the tint starts one pixel lower, so that it does not darken the line.
    if ((option.state & QStyle::State_HasFocus) && m_view->hasFocus()) {
        painter->fillRect(row.adjusted(0, index.row() > 0 ? 1 : 0, 0, 0), QColor(0, 0, 0, 12));
    }

    // Leading: the kind's icon in the primary colour.
    painter->setPen(AppTheme::primary());
    painter->setFont(AppTheme::iconFont(int(iconSize)));
    painter->drawText(QRectF(row.left() + sidePadding, row.top(), iconSize, row.height()), Qt::AlignCenter,
                      MaterialIcons::text(kindGlyph(index.data(ContentListModel::TypeIndexRole).toInt())));

    // Title and chip as one block, centred in the row.
    const qreal blockHeight = g.title.height + chipGap + g.chipHeight;
    // A row raised to the minimum height has spare room, which is split evenly above and below the
    // block; in a taller row this comes to about the vertical padding.
    const qreal top = row.top() + (row.height() - blockHeight) / 2;
    painter->setPen(Qt::black);
    AutoShrinkText::paint(*painter, QRectF(row.left() + g.titleLeft, top, g.titleWidth, g.title.height),
                          index.data(ContentListModel::FileNameRole).toString(), titleFont(), g.title);

    const QString kind = index.data(ContentListModel::TypeNameRole).toString();
    const QFont chip = chipFont();
    const QRectF chipBox(row.left() + g.titleLeft, top + g.title.height + chipGap,
                         QFontMetricsF(chip).horizontalAdvance(kind) + 2 * chipPaddingH, g.chipHeight);
    QColor tint = AppTheme::secondary();
    tint.setAlpha(51);
    painter->setPen(Qt::NoPen);
    painter->setBrush(tint);
    painter->drawRoundedRect(chipBox, 6, 6);
    painter->setPen(AppTheme::secondary().darker(150));
    painter->setFont(chip);
    painter->drawText(chipBox, Qt::AlignCenter, kind);

    // Trailing: the status in its colour.
    const auto status = ContentStatus(index.data(ContentListModel::StatusRole).toInt());
    painter->setPen(QColor::fromRgba(contentStatusColor(status)));
    painter->setFont(statusFont());
    // The box is two pixels wider than the measured status, so a small rounding difference does
    // not clip the text. With a right edge at 400 and a status of 60 it starts at 324, 16 past the
    // end of the title at 308.
    painter->drawText(QRectF(row.right() + 1 - sidePadding - g.statusWidth - 1, row.top(), g.statusWidth + 2,
                             row.height()),
                      Qt::AlignCenter, index.data(ContentListModel::StatusNameRole).toString());
    painter->restore();
}
