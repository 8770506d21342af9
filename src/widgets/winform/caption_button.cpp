/*
 * Draws one title-bar button and turns mouse events into two flags, hovered and pressed, from
 * which both colours are chosen. The handlers change the flags through setState, which schedules
 * the repaint. A completed press and an outside caller both end in click(), which emits the signal
 * later from the event loop. The colours are held by reference, so the object passed in must
 * outlive the button.
 */
#include "widgets/winform/caption_button.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "platform/accessible_registration.h"
#include "widgets/winform/accessible_caption_button.h"

namespace {

// The usual caption-button width; the height is the title bar's.
constexpr int buttonWidth = 46;
// Side of the square the icon is drawn in.
constexpr qreal iconSide = 10;

} // namespace

CaptionButton::CaptionButton(Icon icon, const CaptionButtonColors &colors, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_colors(colors)
{
    registerAccessibleInterface<AccessibleCaptionButton, CaptionButton>();
    // Without tracking, moves arrive only while a mouse button is down, and hover could not be
    // restored by a move after a release.
    setMouseTracking(true);
    setFixedWidth(buttonWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setFocusPolicy(Qt::NoFocus);
    const QString name = icon == Icon::Minimize ? tr("Minimize") : tr("Close");
    setAccessibleName(name);
    setToolTip(name);
}

QSize CaptionButton::sizeHint() const
{
    return {buttonWidth, 30};
}

QColor CaptionButton::backgroundColor() const
{
    if (m_pressed) return QColor::fromRgba(m_colors.pressedBackground);
    if (m_hovered) return QColor::fromRgba(m_colors.hoverBackground);
    return QColor::fromRgba(m_colors.idleBackground);
}

QColor CaptionButton::iconColor() const
{
    if (m_pressed) return QColor::fromRgba(m_colors.pressedIcon);
    if (m_hovered) return QColor::fromRgba(m_colors.hoverIcon);
    return QColor::fromRgba(m_colors.idleIcon);
}

void CaptionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor());

    // Centred on a pixel centre so that a 1-pixel stroke covers whole pixels.
    const QPointF centre(width() / 2 + 0.5, height() / 2 + 0.5);
    // At 46 by 30 the centre is (23.5, 15.5), so the minimize line runs from x 18.5 to 28.5 and
    // fills pixel row 15.
    const qreal half = iconSide / 2;
    QPainterPath path;
    if (m_icon == Icon::Minimize) {
        path.moveTo(centre.x() - half, centre.y());
        path.lineTo(centre.x() + half, centre.y());
    } else {
        path.moveTo(centre.x() - half, centre.y() - half);
        path.lineTo(centre.x() + half, centre.y() + half);
        path.moveTo(centre.x() - half, centre.y() + half);
        path.lineTo(centre.x() + half, centre.y() - half);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // One path, so the crossing is filled once rather than blended twice.
    painter.strokePath(path, QPen(iconColor(), 1, Qt::SolidLine, Qt::FlatCap));
}

void CaptionButton::setState(bool hovered, bool pressed)
{
    // Tracking delivers a move for each small step of the pointer; only a real change of state
    // costs a repaint.
    if (hovered == m_hovered && pressed == m_pressed) return;
    m_hovered = hovered;
    m_pressed = pressed;
    update();
}

void CaptionButton::enterEvent(QEnterEvent *)
{
    setState(true, m_pressed);
}

void CaptionButton::leaveEvent(QEvent *)
{
    setState(false, m_pressed);
}

void CaptionButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setState(true, true);
}

void CaptionButton::mouseMoveEvent(QMouseEvent *event)
{
    // Qt keeps sending moves to the pressed widget after the pointer has left it, so the position
    // has to be tested here.
    const bool inside = rect().contains(event->position().toPoint());
    // Like a tap, a press that leaves the button is cancelled for good.
    setState(inside, m_pressed && inside);
}

void CaptionButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Read before setState clears the flag. A press cancelled by leaving stays cancelled even if
    // the release is back over the button.
    const bool completed = m_pressed && rect().contains(event->position().toPoint());
    setState(false, false);
    if (completed) click();
}

void CaptionButton::click()
{
    // With this as the context object, the pending call is dropped if the button is destroyed
    // first.
    QTimer::singleShot(0, this, &CaptionButton::clicked);
}
