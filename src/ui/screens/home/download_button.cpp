#include "ui/screens/home/download_button.h"

#include <QPainter>

#include "ui/screens/home/progress_spinner.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/material_icons.h"

namespace {

constexpr int buttonHeight = 35;
constexpr int spinnerSize = 20;
constexpr int glyphSize = 18;
constexpr int iconGap = 8;

QFont labelFont()
{
    QFont font = AppTheme::font();
    font.setPixelSize(14);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

DownloadButton::DownloadButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_spinner(new ProgressSpinner(spinnerSize, Qt::white, this))
{
    setText(QStringLiteral("Download"));
    setAccessibleName(text());
    // Reached with Tab; a click leaves the focus where the user was typing.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(buttonHeight);
    m_spinner->hide();
}

void DownloadButton::setBusy(bool busy)
{
    if (busy == m_busy) return;
    m_busy = busy;
    m_spinner->setVisible(busy);
    setAccessibleDescription(busy ? QStringLiteral("Loading") : QString());
    update();
}

QSize DownloadButton::sizeHint() const
{
    return {224, buttonHeight};
}

void DownloadButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    m_spinner->move((width() - spinnerSize) / 2, (height() - spinnerSize) / 2);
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
    if (hasFocus()) {
        // A white inner ring marks keyboard focus without changing the fill.
        painter.setPen(QPen(QColor(255, 255, 255, 170), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(2.5, 2.5, -2.5, -2.5), box.height() / 2 - 2.5, box.height() / 2 - 2.5);
    }
    if (m_busy) return;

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
