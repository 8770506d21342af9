#include "platform/host_window.h"

#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/accessible_registration.h"
#include "platform/accessible_window.h"

#ifdef Q_OS_MACOS
#include "platform/host_window_mac.h"
#endif

namespace {

Qt::WindowFlags hostWindowFlags()
{
#if defined(Q_OS_MACOS) && QT_VERSION >= QT_VERSION_CHECK(6, 9, 0)
    // A frameless window on macOS has no close, minimize and zoom buttons:
    // the system's title bar stays, without background, with the content
    // extending under it. showEvent sets the same on the native window and
    // also hides the title text.
    return Qt::Window | Qt::ExpandedClientAreaHint | Qt::NoTitleBackgroundHint;
#elif defined(Q_OS_MACOS)
    // Qt before 6.9 has no hints for that: showEvent sets it on the native
    // window itself.
    return Qt::Window;
#else
    return Qt::Window | Qt::FramelessWindowHint;
#endif
}

} // namespace

HostWindow::HostWindow(QWidget *parent)
    : QWidget(parent, hostWindowFlags())
{
    registerAccessibleInterface<AccessibleWindow, HostWindow>();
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

#ifdef Q_OS_MACOS
void HostWindow::showEvent(QShowEvent *event)
{
    // The native window exists by now and is not on screen yet.
    MacTitleBar::extendContentUnder(this);
    QWidget::showEvent(event);
}
#endif
