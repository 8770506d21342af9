#include "app_startup.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QVariantList>

#include "my_app.h"
#include "platform/host_window.h"
#include "platform/window_ready.h"
#include "platform/window_size_channel.h"
#include "utils/app_utils/widget_extensions/button_keys.h"

namespace AppStartup {

HostWindow *start()
{
    // Like a native host's, the window exists before anything is sent to it.
    auto *window = new HostWindow;

#if defined(Q_OS_WIN) || defined(Q_OS_LINUX) || defined(Q_OS_MACOS)
    // Not waited for: the calls reach the window from the event loop.
    auto *channel = new WindowSizeChannel(window, window);
    const QVariantList size{qreal(windowSize.width()), qreal(windowSize.height())};
    channel->invokeMethod(QStringLiteral("setWindowTitle"), MyApp::title());
    channel->invokeMethod(QStringLiteral("setWindowMaximumSize"), size);
    channel->invokeMethod(QStringLiteral("setWindowMinimumSize"), size);
#endif

    WindowReady::whenReady(window, &AppStartup::windowReady);
    ButtonKeys::install();

    // Preferred orientation (portrait, upright): desktop windows have none.

    MyApp::instance().build(window);
    return window;
}

void windowReady(QWidget *window)
{
    QScreen *screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? windowSizeIn(screen->availableGeometry()) : windowSize;

    window->setMinimumSize(size);
    window->resize(size);
    window->setMaximumSize(size);
    window->setMinimumSize(size);

    // move() places the frame; a frameless window's frame is the window.
    if (screen) window->move(windowPosition(window->frameGeometry().size(), screen->availableGeometry()));

    window->show();
}

QSize windowSizeIn(const QRect &available)
{
    if (available.isEmpty()) return windowSize;
    return windowSize.boundedTo(available.size());
}

QPoint windowPosition(QSize frameSize, const QRect &available)
{
    if (frameSize.width() > available.width() || frameSize.height() > available.height())
        return available.topLeft();
    return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frameSize, available).topLeft();
}

} // namespace AppStartup
