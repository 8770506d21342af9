#pragma once

#include <QSize>

class HostWindow;
class QWidget;

// The start-up steps, shared by the application and its start-up benchmark.
class AppStartup {
public:
    // The window's fixed size, in logical pixels.
    static constexpr QSize windowSize{639, 500};

    // With the QApplication made: sends the window's title and limits over
    // the window-size channel, registers the window-ready step and builds the
    // root. Returns the window, still hidden: it shows itself once ready.
    static HostWindow *start();

    // The window-ready step: fixes the size, centres the window on its
    // screen's work area and shows it.
    static void windowReady(QWidget *window);
};
