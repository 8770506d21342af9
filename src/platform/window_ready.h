#pragma once

#include <functional>

class QWidget;

// The window-ready step: runs a callback once for a window that is still
// hidden, once the content built for its first frame is ready to be shown.
namespace WindowReady {

using Callback = std::function<void(QWidget *window)>;

// Returns at once; the callback runs from the event loop, at most once,
// and not at all if the window is gone by then.
void whenReady(QWidget *window, Callback callback);

} // namespace WindowReady
