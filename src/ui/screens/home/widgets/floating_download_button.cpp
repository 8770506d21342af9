#include "ui/screens/home/widgets/floating_download_button.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/screens/home/widgets/progress_spinner.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/material_icons.h"

namespace {

constexpr int spinnerSize = 25;
constexpr int glyphSize = 24;

} // namespace

FloatingDownloadButton::FloatingDownloadButton(QWidget *parent)
    : BusyButton(spinnerSize, QString(), parent)
{
    const QString name = tr("Download assets");
    setAccessibleName(name);
    setToolTip(name);
    setFixedSize(diameter, diameter);
    spinner()->move((diameter - spinnerSize) / 2, (diameter - spinnerSize) / 2);
}

QSize FloatingDownloadButton::sizeHint() const
{
    return {diameter, diameter};
}

bool FloatingDownloadButton::hitButton(const QPoint &pos) const
{
    const QPointF offset = QPointF(pos) - QRectF(rect()).center();
    return offset.x() * offset.x() + offset.y() * offset.y() <= diameter * diameter / 4.0;
}

void FloatingDownloadButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor fill = AppTheme::primary();
    if (isDown()) fill = fill.darker(112);
    // A soft shadow ring under the circle, as a floating button has.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 28));
    painter.drawEllipse(circle.translated(0, 1));
    painter.setBrush(fill);
    painter.drawEllipse(circle.adjusted(0, 0, 0, -1));
    QPainterPath ring;
    ring.addEllipse(circle.adjusted(3, 3, -3, -4));
    paintFocusRing(painter, ring);
    if (busy()) return;
    painter.setPen(Qt::white);
    painter.setFont(AppTheme::iconFont(glyphSize));
    painter.drawText(circle, Qt::AlignCenter, MaterialIcons::text(MaterialIcons::download));
}
