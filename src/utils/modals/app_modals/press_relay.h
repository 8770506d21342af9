#pragma once

#include <QEvent>
#include <QPointF>
#include <QPointer>
#include <QWidget>

class QMouseEvent;
class QPointingDevice;

// What a mouse event says, as values. A QMouseEvent made while another is
// being delivered shares the pointer's point with it and moves it, so an
// event to be relayed is read into these first.
struct MouseEventValues {
    QEvent::Type type = QEvent::MouseButtonPress;
    QPointF global;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
    quint64 timestamp = 0;
    const QPointingDevice *device = nullptr;

    static MouseEventValues of(const QMouseEvent &event);
};

// Carries a mouse press, and the rest of its sequence up to the release of
// the last button, to a widget the window system did not give it to: the
// press was taken by something drawn over that widget and turned out not to
// be meant for it. The widget gets each event at its own place and time, and
// an event it ignores goes on to its parents as it would from the window
// system; the press gives the focus as a click does.
class PressRelay {
public:
    // Relays this press (or double click) to the target and starts passing
    // the rest of the sequence to it.
    void start(QWidget *target, const MouseEventValues &press);
    // Passes on a later event of the sequence. The release of the last button
    // ends the relay. Nothing of the relay is used once the event is sent, so
    // the event may delete its owner.
    void pass(const MouseEventValues &event);

    bool isActive() const { return m_active; }

private:
    QPointer<QWidget> m_target;
    bool m_active = false;
};
