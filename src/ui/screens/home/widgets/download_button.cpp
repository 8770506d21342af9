#include "ui/screens/home/widgets/download_button.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/screens/home/widgets/progress_spinner.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/material_icons.h"

namespace {

constexpr int buttonHeight = 35;
constexpr int spinnerSize = 20;
constexpr int glyphSize = 18;
constexpr int iconGap = 8;

QFont labelFont()
{
    return AppTheme::font(14, QFont::Medium);
}

} // namespace

DownloadButton::DownloadButton(QWidget *parent)
    : BusyButton(spinnerSize, tr("Loading"), parent)
{
    setText(tr("Download"));
    setAccessibleName(text());
    setFixedHeight(buttonHeight);
}

QSize DownloadButton::sizeHint() const
{
    return {224, buttonHeight};
}

void DownloadButton::resizeEvent(QResizeEvent *event)
{
    BusyButton::resizeEvent(event);
    spinner()->move((width() - spinnerSize) / 2, (height() - spinnerSize) / 2);
}

void DownloadButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    QColor fill = AppTheme::primary();
    if (isDown()) fill = fill.darker(112);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    QPainterPath ring;
    ring.addRoundedRect(box.adjusted(2.5, 2.5, -2.5, -2.5), box.height() / 2 - 2.5, box.height() / 2 - 2.5);
    paintFocusRing(painter, ring);
    if (busy()) return;

    const QFont font = labelFont();
    const qreal labelWidth = QFontMetricsF(font).horizontalAdvance(text());
    const qreal contentWidth = glyphSize + iconGap + labelWidth;
    const qreal left = (box.width() - contentWidth) / 2;
    painter.setPen(Qt::white);
    painter.setFont(AppTheme::iconFont(glyphSize));
    painter.drawText(QRectF(left, 0, glyphSize, box.height()), Qt::AlignCenter,
                     MaterialIcons::text(MaterialIcons::download));
    painter.setFont(font);
    painter.drawText(QRectF(left + glyphSize + iconGap, 0, labelWidth + 1, box.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}
