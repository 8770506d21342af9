#include "utils/modals/app_modals/notification_bar.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "platform/accessible_registration.h"
#include "ui/theme/app_theme.h"
#include "utils/modals/app_modals/accessible_notification_bar.h"
#include "utils/modals/app_modals/clamped_label.h"
#include "utils/modals/app_modals/pulsing_icon.h"

namespace {

const QColor background = QColor::fromRgba(0xFF303030);
constexpr int titlePixelSize = 16;
constexpr int messagePixelSize = 14;
constexpr int iconSpacing = 12;
constexpr int lineSpacing = 2;
// A long message (a failure reason) is cut after this many lines; the bar
// reads it whole to assistive technology.
constexpr int messageMaxLines = 2;
// A release faster than this toward the edge dismisses even a short drag.
constexpr qreal flickVelocity = 700.0;
constexpr qreal flickMinimumDistance = 8.0;
// Velocity is only trusted when the pointer was still moving this recently.
constexpr quint64 velocityWindow = 100;

void styleText(QLabel *label, int pixelSize, bool bold)
{
    label->setFocusPolicy(Qt::NoFocus);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setFont(AppTheme::font(pixelSize, bold ? QFont::Bold : QFont::Normal));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
}

QLabel *titleLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    styleText(label, titlePixelSize, true);
    return label;
}

QLabel *messageLabel(const QString &text, QWidget *parent)
{
    auto *label = new ClampedLabel(text, messageMaxLines, parent);
    // Setting the font after construction makes ClampedLabel break its lines again, through its
    // changeEvent.
    styleText(label, messagePixelSize, false);
    return label;
}

} // namespace

NotificationBar::NotificationBar(const NotificationContent &content, QWidget *window)
    : QWidget(window), m_content(content)
{
    registerAccessibleInterface<AccessibleNotificationBar, NotificationBar>();
    setFocusPolicy(Qt::NoFocus);
    // paintEvent fills the whole rectangle with an opaque colour, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // An explicit hide keeps the bar from appearing with its window before present is called.
    hide();

    QStringList spoken;
    if (!m_content.title.isEmpty()) spoken << m_content.title;
    spoken << m_content.message;
    setAccessibleName(spoken.join(QLatin1Char('\n')));

    buildContent();

    m_slide = new QVariantAnimation(this);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_reveal = value.toReal();
        placeInWindow();
    });
    // Only a slide that runs to its end arrives here: stop() does not emit finished, so slideOut
    // can break off one slide and start another.
    connect(m_slide, &QVariantAnimation::finished, this, [this] {
        if (m_phase == Phase::slidingIn)
            setPhase(Phase::shown);
        else if (m_phase == Phase::slidingOut)
            remove();
    });

    m_settle = new QVariantAnimation(this);
    m_settle->setDuration(settleDuration);
    m_settle->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_settle, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_drag = value.toReal();
        placeInWindow();
    });

    m_displayTimer = new QTimer(this);
    m_displayTimer->setSingleShot(true);
    // A coarse timer may fire up to 5% early.
    m_displayTimer->setTimerType(Qt::PreciseTimer);
    m_displayTimer->setInterval(displayDuration);
    connect(m_displayTimer, &QTimer::timeout, this, &NotificationBar::onDisplayTimeout);

    // The bar is in no layout of the window, so it must watch for resizes to keep its width and
    // edge.
    window->installEventFilter(this);
}

void NotificationBar::buildContent()
{
    auto *row = new QHBoxLayout(this);
    // The accent strip is painted, not laid out, so the margin makes room for it: 16 + 5 = 21
    // pixels with an accent, 16 without.
    const int left = horizontalPadding + (m_content.accentColor.isValid() ? accentWidth : 0);
    row->setContentsMargins(left, verticalPadding, horizontalPadding, verticalPadding);
    row->setSpacing(iconSpacing);

    if (m_content.icon != 0) {
        m_icon = new PulsingIcon(m_content.icon, m_content.iconSize, m_content.iconColor, this);
        row->addWidget(m_icon, 0, Qt::AlignVCenter);
    }

    auto *text = new QVBoxLayout;
    text->setSpacing(lineSpacing);
    if (!m_content.title.isEmpty())
        text->addWidget(titleLabel(m_content.title, this));
    text->addWidget(messageLabel(m_content.message, this));
    row->addLayout(text, 1);
}

void NotificationBar::present()
{
    // Placed fully beyond the edge before it is shown, so that it does not flash at its resting
    // place.
    m_reveal = 0.0;
    placeInWindow();
    show();
    raise();

    // m_phase is slidingIn from construction, so this emits no phaseChanged on the first call.
    setPhase(Phase::slidingIn);
    m_slide->setDuration(slideDuration);
    m_slide->setEasingCurve(QEasingCurve::OutCirc);
    m_slide->setStartValue(0.0);
    m_slide->setEndValue(1.0);
    m_slide->start();
    // Runs alongside the slide: of the 1800 ms, 1000 go to sliding in and about 800 to resting.
    m_displayTimer->start();

    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void NotificationBar::placeInWindow()
{
    const QWidget *window = parentWidget();
    if (!window) return;

    const int width = window->width();
    QLayout *row = layout();
    // Wrapped text makes the height depend on the width, so it is worked out anew at each
    // placement.
    const int height = row->hasHeightForWidth() ? row->totalHeightForWidth(width) : row->totalSizeHint().height();

    // At height 60, reveal 0.25 and no drag the offset is 45: a top bar sits at y = -45, a bottom
    // bar in a window 600 high at 585.
    const qreal offset = (1.0 - m_reveal) * height + m_drag;
    int y = 0;
    if (m_content.edge == NotificationContent::Edge::top)
        y = -qRound(offset);
    else
        y = window->height() - height + qRound(offset);
    setGeometry(0, y, width, height);
}

void NotificationBar::setPhase(Phase phase)
{
    if (m_phase == phase) return;
    m_phase = phase;
    emit phaseChanged(phase);
}

void NotificationBar::onDisplayTimeout()
{
    if (m_phase == Phase::slidingOut) return; // already leaving after a swipe
    // Behind something else the slide would not be properly seen, so the bar goes at once.
    if (isCovered()) {
        remove();
        return;
    }
    // The reverse of the slide in: the same circular curve, run backwards.
    slideOut(slideDuration, QEasingCurve::InCirc);
}

void NotificationBar::slideOut(int duration, const QEasingCurve &curve)
{
    // Fold any drag into the slide so the bar leaves from where it is.
    const int height = this->height();
    m_settle->stop();
    if (height > 0) m_reveal = qMax<qreal>(0.0, m_reveal - m_drag / height);
    m_drag = 0.0;
    if (m_gesture == Gesture::swiping) m_gesture = Gesture::spent;

    setPhase(Phase::slidingOut);
    m_slide->stop();
    m_slide->setDuration(qMax(1, qRound(duration * m_reveal)));
    m_slide->setEasingCurve(curve);
    m_slide->setStartValue(m_reveal);
    m_slide->setEndValue(0.0);
    m_slide->start();
}

void NotificationBar::remove()
{
    m_displayTimer->stop();
    m_slide->stop();
    m_settle->stop();
    if (m_gesture != Gesture::none) {
        // Hidden or deleted, the bar would lose the rest of the press it took.
        m_removeWhenReleased = true;
        m_reveal = 0.0;
        m_drag = 0.0;
        placeInWindow();
        return;
    }
    hide();
    deleteLater();
}

void NotificationBar::removeIfReleased()
{
    if (m_removeWhenReleased && m_gesture == Gesture::none) remove();
}

// Something later in the window's stacking order that overlaps the bar: a
// newer bar or a dialog overlay.
bool NotificationBar::isCovered() const
{
    const QWidget *window = parentWidget();
    if (!window) return false;
    // Only the part inside the window counts; what lies beyond the edge cannot be covered.
    const QRect visible = geometry() & window->rect();
    if (visible.isEmpty()) return false;

    const QObjectList &siblings = window->children();
    // Qt keeps child widgets in stacking order and raise() moves one to the end, so only later
    // entries can lie above the bar.
    for (qsizetype i = siblings.indexOf(const_cast<NotificationBar *>(this)) + 1; i < siblings.size(); ++i) {
        const auto *sibling = qobject_cast<const QWidget *>(siblings.at(i));
        if (sibling && !sibling->isWindow() && sibling->isVisible() && sibling->geometry().intersects(visible))
            return true;
    }
    return false;
}

bool NotificationBar::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed; the window still receives it.
    if (watched == parentWidget() && event->type() == QEvent::Resize) placeInWindow();
    return QWidget::eventFilter(watched, event);
}

void NotificationBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), background);
    if (m_content.accentColor.isValid()) painter.fillRect(QRect(0, 0, accentWidth, height()), m_content.accentColor);
}

qreal NotificationBar::towardEdge(const QMouseEvent *event) const
{
    // Global coordinates, because the bar moves under the pointer and local ones would shift with
    // it. From 500 to 520 is +20 for a bottom bar and -20 for a top one.
    const qreal delta = event->globalPosition().y() - m_pressPosition;
    return m_content.edge == NotificationContent::Edge::top ? -delta : delta;
}

void NotificationBar::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (m_gesture == Gesture::relaying) {
        relay(MouseEventValues::of(*event)); // another button, while the widget beneath has the first
        return;
    }
    if (m_gesture != Gesture::none) return;

    // Swipes are refused while the bar is moving on its own: the press is
    // not for the bar at all.
    if (event->button() != Qt::LeftButton || m_phase != Phase::shown || m_removeWhenReleased) {
        passBeneath(MouseEventValues::of(*event));
        return;
    }
    m_gesture = Gesture::pending;
    m_heldPress = MouseEventValues::of(*event);
    m_settle->stop();
    m_pressPosition = event->globalPosition().y();
    m_dragAtPress = m_drag;
    m_lastDrag = m_drag;
    m_velocity = 0.0;
    m_lastMoveTime = event->timestamp();
}

void NotificationBar::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    switch (m_gesture) {
    case Gesture::relaying: relay(MouseEventValues::of(*event)); return;
    case Gesture::swiping: follow(event); return;
    case Gesture::none:
    case Gesture::spent: return;
    case Gesture::pending: break;
    }

    const QPointF moved = event->globalPosition() - m_heldPress.global;
    // The same distance that starts a drag of the window or of a widget.
    if (moved.manhattanLength() < QApplication::startDragDistance()) {
        follow(event);
        return;
    }
    // A swipe goes mostly toward the edge; any other move is a drag of what
    // lies beneath, which has it from its press on.
    if (m_phase == Phase::shown && towardEdge(event) >= qAbs(moved.x())) {
        m_gesture = Gesture::swiping;
        follow(event);
        return;
    }
    settleBack();
    // Read before the press is relayed, which moves the pointer's point.
    const MouseEventValues now = MouseEventValues::of(*event);
    QPointer<NotificationBar> alive(this);
    passBeneath(m_heldPress);
    if (alive) relay(now);
}

void NotificationBar::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    switch (m_gesture) {
    case Gesture::none: return;
    case Gesture::relaying: relay(MouseEventValues::of(*event)); return;
    case Gesture::spent:
        if (event->buttons() == Qt::NoButton) m_gesture = Gesture::none;
        removeIfReleased();
        return;
    case Gesture::swiping:
        if (event->button() != Qt::LeftButton) return;
        m_gesture = Gesture::none;
        if (m_phase == Phase::shown) {
            const bool stillMoving = event->timestamp() - m_lastMoveTime <= velocityWindow;
            finishSwipe(stillMoving ? m_velocity : 0.0);
        }
        removeIfReleased();
        return;
    case Gesture::pending: break;
    }
    if (event->button() != Qt::LeftButton) return;

    // Let go before it went anywhere: a click, for what lies beneath.
    settleBack();
    // Read before the press is relayed, which moves the pointer's point.
    const MouseEventValues now = MouseEventValues::of(*event);
    QPointer<NotificationBar> alive(this);
    passBeneath(m_heldPress);
    if (alive) relay(now);
}

void NotificationBar::follow(const QMouseEvent *event)
{
    if (m_phase != Phase::shown) return;

    // Dragging away from the edge does nothing.
    const qreal drag = qMax<qreal>(0.0, m_dragAtPress + towardEdge(event));
    const quint64 elapsed = event->timestamp() - m_lastMoveTime;
    if (elapsed > 0) m_velocity = (drag - m_lastDrag) * 1000.0 / elapsed;
    m_lastDrag = drag;
    m_lastMoveTime = event->timestamp();

    m_drag = drag;
    placeInWindow();
}

void NotificationBar::settleBack()
{
    if (m_drag <= 0.0) return;
    m_settle->setStartValue(m_drag);
    m_settle->setEndValue(0.0);
    m_settle->start();
}

// The deepest widget under the point as the window would find it without
// any notification bar, its own or another.
QWidget *NotificationBar::widgetBeneath(QPointF global) const
{
    QWidget *window = parentWidget();
    if (!window) return nullptr;
    const QPoint point = window->mapFromGlobal(global).toPoint();
    const QObjectList &children = window->children();
    for (qsizetype i = children.size(); i-- > 0;) {
        auto *child = qobject_cast<QWidget *>(children.at(i));
        if (!child || child->isWindow() || child->isHidden() || qobject_cast<NotificationBar *>(child)
            || child->testAttribute(Qt::WA_TransparentForMouseEvents) || !child->geometry().contains(point))
            continue;
        QWidget *deepest = child->childAt(child->mapFromParent(point));
        return deepest ? deepest : child;
    }
    return window;
}

void NotificationBar::passBeneath(const MouseEventValues &press)
{
    m_gesture = Gesture::relaying;
    m_relay.start(widgetBeneath(press.global), press);
}

void NotificationBar::relay(const MouseEventValues &event)
{
    if (event.type == QEvent::MouseButtonRelease && event.buttons == Qt::NoButton) m_gesture = Gesture::none;
    QPointer<NotificationBar> alive(this);
    m_relay.pass(event);
    if (alive) removeIfReleased();
}

void NotificationBar::finishSwipe(qreal velocity)
{
    const bool farEnough = m_drag > height() / 3.0;
    const bool flicked = velocity > flickVelocity && m_drag >= flickMinimumDistance;
    if (farEnough || flicked) {
        m_displayTimer->stop();
        slideOut(swipeExitDuration, QEasingCurve::OutCubic);
        return;
    }
    settleBack();
}
