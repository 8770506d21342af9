#pragma once

#include <QWidget>

class DragArea;
class WindowButtons;

// The title bar: a drag area taking the width the buttons leave, then the
// window buttons, at the platform's usual title-bar height.
class AppBar : public QWidget {
    Q_OBJECT

public:
    explicit AppBar(QWidget *parent = nullptr);

    // The style's title-bar height.
    static int titleBarHeight(const QWidget *widget);

    DragArea *dragArea() const { return m_dragArea; }
    WindowButtons *windowButtons() const { return m_buttons; }

private:
    DragArea *m_dragArea;
    WindowButtons *m_buttons;
};
