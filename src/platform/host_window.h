#pragma once

#include <QWidget>

// The top-level window the application lives in: frameless (the application
// draws its own frame), hidden until the window-ready step shows it, and
// held to its size limits even where no window manager enforces them. On
// macOS it keeps the system's title-bar buttons instead, over the
// application's own title bar (see MacTitleBar).
class HostWindow : public QWidget {
    Q_OBJECT

public:
    explicit HostWindow(QWidget *parent = nullptr);

    // Puts the root content into the window, filling it.
    void setContent(QWidget *content);

protected:
    void resizeEvent(QResizeEvent *event) override;
#ifdef Q_OS_MACOS
    void showEvent(QShowEvent *event) override;
#endif
};
