#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class HostWindow;
class QWidget;

// The start-up steps, shared by the application and its start-up benchmark.
namespace AppStartup {

// The window's fixed size, in logical pixels.
inline constexpr QSize windowSize{639, 500};

// With the QApplication made: sends the window's title and limits over
// the window-size channel, registers the window-ready step, has Enter
// press buttons (ButtonKeys) and builds the root. Returns the window,
// still hidden: it shows itself once ready.
HostWindow *start();

// The window-ready step: fixes the size (see windowSizeIn), places the
// window on its screen's work area (see windowPosition) and shows it.
void windowReady(QWidget *window);

// The window's fixed size in a work area, in logical pixels: windowSize
// where that fits; on a smaller area the largest size that fits, width and
// height each bounded by the area's, so that no control is out of reach.
QSize windowSizeIn(const QRect &available);

// Where a window whose frame has the given size goes in a work area, both
// in logical pixels: centred when it fits; at the area's top-left when it
// is wider or taller than the area, since centred it would hang off the
// top or left edge, title bar and all, with nothing left to drag it by.
QPoint windowPosition(QSize frameSize, const QRect &available);

} // namespace AppStartup
