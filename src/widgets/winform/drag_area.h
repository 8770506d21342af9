#pragma once

#include <QPoint>
#include <QWidget>

// The part of the title bar that moves the window: press and drag moves it,
// a double click maximizes or restores it. Draws nothing.
class DragArea : public QWidget {
    Q_OBJECT

public:
    explicit DragArea(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    enum class Drag { None, Pending, Manual };

    Drag m_drag = Drag::None;
    QPoint m_pressGlobal;
    QPoint m_windowAtPress;
};
