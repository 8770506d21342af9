#include "platform/window_ready.h"

#include <QApplication>
#include <QLayout>
#include <QTimer>
#include <QWidget>

namespace WindowReady {

void whenReady(QWidget *window, Callback callback)
{
    // Qt paints a widget only once it is shown, so a hidden window has no
    // frame to wait for. What the first frame needs is done instead: the
    // first turn of the event loop delivers everything posted while the root
    // was built (window-size calls, layout requests), then the widget tree is
    // polished and laid out here, still hidden. Showing it paints a finished
    // frame at once, at its final size and place.
    QTimer::singleShot(0, window, [window, callback = std::move(callback)] {
        window->ensurePolished();
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (QLayout *layout = window->layout()) layout->activate();
        callback(window);
    });
}

} // namespace WindowReady
