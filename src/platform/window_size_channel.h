#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

// The host's channel for the window's title and size limits. A call is a
// method name and one argument; it is delivered to the window later, from
// the event loop, so the caller never waits, and calls arrive in the order
// they were made.
//
//   "setWindowTitle"        a string
//   "setWindowMinimumSize"  a list of two reals: width, height
//   "setWindowMaximumSize"  the same; -1 leaves a dimension unbounded
class WindowSizeChannel : public QObject {
    Q_OBJECT

public:
    explicit WindowSizeChannel(QWidget *window, QObject *parent = nullptr);

    void invokeMethod(const QString &method, const QVariant &argument);

signals:
    // After a call has reached the window; `handled` is false for a method
    // the channel does not know or an argument of the wrong shape.
    void delivered(const QString &method, bool handled);

private:
    bool apply(const QString &method, const QVariant &argument);

    QPointer<QWidget> m_window;
};
