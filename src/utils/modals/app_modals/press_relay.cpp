#include "utils/modals/app_modals/press_relay.h"

#include <QApplication>
#include <QMouseEvent>

namespace {

// A relayed press is not the window system's, so Qt gives no focus for it:
// the nearest widget that takes focus by click, from the target up, takes it
// as a real press would give it.
void giveClickFocus(QWidget *target, QPointF global)
{
    for (QWidget *widget = target; widget; widget = widget->parentWidget()) {
        if (widget->isEnabled() && (widget->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus
            && widget->rect().contains(widget->mapFromGlobal(global).toPoint())) {
            widget->setFocus(Qt::MouseFocusReason);
            return;
        }
        // A click on the focused widget, or on what holds it, keeps the focus where it is.
        if (widget->isWindow() || widget->hasFocus()) return;
    }
}

} // namespace

MouseEventValues MouseEventValues::of(const QMouseEvent &event)
{
    return {event.type(),      event.globalPosition(), event.button(),         event.buttons(),
            event.modifiers(), event.timestamp(),      event.pointingDevice()};
}

void PressRelay::start(QWidget *target, const MouseEventValues &press)
{
    m_target = target;
    m_active = true;
    if (target) giveClickFocus(target, press.global);
    pass(press);
}

void PressRelay::pass(const MouseEventValues &event)
{
    if (!m_active) return;
    const bool last = event.type == QEvent::MouseButtonRelease && event.buttons == Qt::NoButton;
    if (last) m_active = false;
    QWidget *target = m_target;
    if (last) m_target = nullptr;
    if (!target) return;

    const QPointF global = event.global;
    QMouseEvent relayed(event.type, target->mapFromGlobal(global), target->window()->mapFromGlobal(global), global,
                        event.button, event.buttons, event.modifiers, event.device);
    relayed.setTimestamp(event.timestamp);
    // Through the application, which hands an ignored event on to the parents.
    QApplication::sendEvent(target, &relayed);
}
