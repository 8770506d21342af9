#pragma once

#include <QWidget>

#include "utils/modals/app_modals/notification_content.h"
#include "utils/modals/app_modals/press_relay.h"

class QTimer;
class QVariantAnimation;
class PulsingIcon;

// A transient bar across the full width of a window, against its top or
// bottom edge. It slides in, stays for a while, slides out and deletes
// itself; a swipe toward its edge dismisses it early. It is a plain child of
// the window, so the rest of the window keeps its input, and it never takes
// keyboard focus. It blocks nothing beneath it either: a press that does not
// become a swipe goes to the widget under the pointer, as if the bar were not
// there.
class NotificationBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int slideDuration = 1000;   // ms, in and out
    static constexpr int displayDuration = 1800; // ms from the start of the slide in
    static constexpr int swipeExitDuration = 250; // ms, leaving after a swipe
    static constexpr int settleDuration = 150;   // ms, back to rest after a short drag
    static constexpr int horizontalPadding = 16;
    static constexpr int verticalPadding = 12;
    static constexpr int accentWidth = 5;

    enum class Phase { slidingIn, shown, slidingOut };
    Q_ENUM(Phase)

    NotificationBar(const NotificationContent &content, QWidget *window);

    // Shows the bar above everything else in the window and starts its
    // lifecycle.
    void present();

    Phase phase() const { return m_phase; }
    NotificationContent::Edge edge() const { return m_content.edge; }
    const NotificationContent &content() const { return m_content; }
    PulsingIcon *icon() const { return m_icon; }

signals:
    void phaseChanged(NotificationBar::Phase phase);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void buildContent();
    void placeInWindow();
    void setPhase(Phase phase);
    void onDisplayTimeout();
    void slideOut(int duration, const QEasingCurve &curve);
    void remove();
    bool isCovered() const;
    qreal towardEdge(const QMouseEvent *event) const;
    void finishSwipe(qreal velocity);
    void follow(const QMouseEvent *event);
    void settleBack();
    QWidget *widgetBeneath(QPointF global) const;
    void passBeneath(const MouseEventValues &press);
    void relay(const MouseEventValues &event);
    void removeIfReleased();

    // What the press in progress has become.
    enum class Gesture {
        none,
        pending,  // held until it moves far enough, or is let go as a click
        swiping,
        relaying, // the widget beneath has it
        spent,    // the swipe was cut short by the bar leaving; the rest is dropped
    };

    NotificationContent m_content;
    Phase m_phase = Phase::slidingIn;
    PulsingIcon *m_icon = nullptr;
    QVariantAnimation *m_slide = nullptr;
    QVariantAnimation *m_settle = nullptr;
    QTimer *m_displayTimer = nullptr;

    // 1 at rest against the edge, 0 fully beyond it.
    qreal m_reveal = 0.0;
    // How far a drag has pushed the bar toward its edge, in pixels.
    qreal m_drag = 0.0;

    Gesture m_gesture = Gesture::none;
    // The press while it may still become a swipe.
    MouseEventValues m_heldPress;
    PressRelay m_relay;
    // Gone from sight, kept until the press in progress is let go, so that
    // the rest of its sequence still reaches the widget beneath.
    bool m_removeWhenReleased = false;

    qreal m_pressPosition = 0.0; // global, along the swipe axis
    qreal m_dragAtPress = 0.0;
    qreal m_lastDrag = 0.0;
    qreal m_velocity = 0.0; // pixels per second toward the edge
    quint64 m_lastMoveTime = 0;
};
