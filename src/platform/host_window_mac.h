#pragma once

class QWidget;

// macOS only (host_window_mac.mm): the window keeps the system's title bar
// for its close, minimize and zoom buttons, but that title bar draws neither
// background nor title, and the window's content extends under it, so the
// application's own title bar shows through around the buttons.
namespace MacTitleBar {

// For a top-level widget whose native window exists. Harmless to repeat.
void extendContentUnder(QWidget *window);

} // namespace MacTitleBar
