#include "ui/screens/home/widgets/busy_button.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/screens/home/widgets/progress_spinner.h"

BusyButton::BusyButton(int spinnerSize, const QString &busyDescription, QWidget *parent)
    : QAbstractButton(parent)
    , m_busyDescription(busyDescription)
    , m_spinner(new ProgressSpinner(spinnerSize, Qt::white, this))
{
    // Reached with Tab; a click leaves the focus where the user was typing.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    m_spinner->hide();
}

void BusyButton::setBusy(bool busy)
{
    if (busy == m_busy) return;
    m_busy = busy;
    m_spinner->setVisible(busy);
    if (!m_busyDescription.isEmpty()) setAccessibleDescription(busy ? m_busyDescription : QString());
    update();
}

void BusyButton::paintFocusRing(QPainter &painter, const QPainterPath &ring) const
{
    if (!hasFocus()) return;
    // White, so that it marks focus without changing the fill.
    painter.save();
    painter.setPen(QPen(QColor(255, 255, 255, 170), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ring);
    painter.restore();
}
