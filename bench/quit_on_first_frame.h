#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWindow>

// Quits the application once a window has been exposed and its first frame
// put on screen (widgets paint while handling the expose event itself).
class QuitOnFirstFrame : public QObject {
public:
    QuitOnFirstFrame() { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && !m_quitting) {
            auto *window = qobject_cast<QWindow *>(watched);
            if (window && window->isVisible()) {
                m_quitting = true;
                QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
            }
        }
        return false;
    }

private:
    bool m_quitting = false;
};
