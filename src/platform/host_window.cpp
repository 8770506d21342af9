#include "platform/host_window.h"

#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

HostWindow::HostWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

void HostWindow::setContent(QWidget *content)
{
    layout()->addWidget(content);
}

void HostWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resize made on the native window directly (or by a window manager
    // that ignores the size hints) bypasses QWidget's limits: put it back.
    const QSize bounded = event->size().expandedTo(minimumSize()).boundedTo(maximumSize());
    if (bounded != event->size())
        QTimer::singleShot(0, this, [this] {
            const QSize now = size().expandedTo(minimumSize()).boundedTo(maximumSize());
            if (now != size()) resize(now);
        });
}
