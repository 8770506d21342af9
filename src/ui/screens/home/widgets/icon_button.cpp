#include "ui/screens/home/widgets/icon_button.h"

#include <QPainter>

#include "ui/theme/app_theme.h"
#include "ui/theme/material_icons.h"

namespace {

constexpr int boxSize = 48;
constexpr int glyphSize = 24;

} // namespace

IconButton::IconButton(char32_t glyph, const QColor &color, const QString &name, QWidget *parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
    , m_color(color)
{
    setAccessibleName(name);
    setToolTip(name);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(boxSize, boxSize);
}

QSize IconButton::sizeHint() const
{
    return {boxSize, boxSize};
}

void IconButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
    // A faint ink of the icon's colour for hover, press and keyboard focus.
    int inkAlpha = 0;
    if (isDown()) inkAlpha = 40;
    else if (hasFocus()) inkAlpha = 30;
    else if (m_hovered) inkAlpha = 20;
    if (inkAlpha > 0) {
        QColor ink = m_color;
        ink.setAlpha(inkAlpha);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawEllipse(box);
    }
    painter.setPen(m_color);
    painter.setFont(AppTheme::iconFont(glyphSize));
    painter.drawText(QRectF(rect()), Qt::AlignCenter, MaterialIcons::text(m_glyph));
}
