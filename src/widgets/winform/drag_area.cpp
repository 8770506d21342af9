/*
 * Tells a click from a drag and moves the window for the latter. A left press only records where
 * the pointer and window were; once the pointer has gone far enough, the move is handed to the
 * system or, if that is refused, done here until release.
 */
#include "widgets/winform/drag_area.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

DragArea::DragArea(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void DragArea::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_drag = Drag::Pending;
    m_pressGlobal = event->globalPosition().toPoint();
    m_windowAtPress = window()->pos();
}

void DragArea::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint global = event->globalPosition().toPoint();
    if (m_drag == Drag::Pending) {
        // Waiting for a real drag keeps a double click from becoming a move.
        if ((global - m_pressGlobal).manhattanLength() < QApplication::startDragDistance()) return;
        QWindow *handle = window()->windowHandle();
        if (handle && handle->startSystemMove()) {
            // The system owns the move from here, so later move events must do nothing.
            m_drag = Drag::None;
            return;
        }
        // No window manager to hand the move to: follow the pointer ourselves.
        m_drag = Drag::Manual;
    }
    // Measured from the press, so rounding never adds up: a window at (100, 100) pressed at (300,
    // 110) goes to (120, 105) when the pointer reaches (320, 115).
    if (m_drag == Drag::Manual) window()->move(m_windowAtPress + global - m_pressGlobal);
}

void DragArea::mouseReleaseEvent(QMouseEvent *)
{
    m_drag = Drag::None;
}

void DragArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) return;
    m_drag = Drag::None;
    QWidget *top = window();
    if (top->isMaximized())
        top->showNormal();
    else
        top->showMaximized();
}
