/*
 * Turns a named call with a loosely typed argument into a title or size-limit change on a widget.
 * invokeMethod only queues a copy of the call. On a later turn apply checks the name and argument,
 * and its result goes out through delivered; a refused call leaves the window as it was.
 */
#include "platform/window_size_channel.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

int dimension(const QVariant &value, bool *ok)
{
    const double real = value.toDouble(ok);
    if (!*ok || !std::isfinite(real)) {
        *ok = false;
        return 0;
    }
    // Any negative number means unbounded, not just -1. Others are capped before rounding, so the
    // result fits an int: 640.5 gives 641, 1e12 gives QWIDGETSIZE_MAX.
    if (real < 0) return QWIDGETSIZE_MAX;
    return int(std::lround(std::min(real, double(QWIDGETSIZE_MAX))));
}

std::optional<QSize> size(const QVariant &argument)
{
    const QVariantList pair = argument.toList();
    if (pair.size() != 2) return std::nullopt;
    bool widthOk = false;
    bool heightOk = false;
    const int width = dimension(pair.at(0), &widthOk);
    const int height = dimension(pair.at(1), &heightOk);
    if (!widthOk || !heightOk) return std::nullopt;
    return QSize(width, height);
}

} // namespace

WindowSizeChannel::WindowSizeChannel(QWidget *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
{
}

void WindowSizeChannel::invokeMethod(const QString &method, const QVariant &argument)
{
    QMetaObject::invokeMethod(
        this, [this, method, argument] { emit delivered(method, apply(method, argument)); },
        Qt::QueuedConnection);
}

bool WindowSizeChannel::apply(const QString &method, const QVariant &argument)
{
    // The QPointer is null once the window is destroyed, so a call still queued then reports
    // false.
    if (!m_window) return false;
    if (method == QLatin1String("setWindowTitle")) {
        if (argument.typeId() != QMetaType::QString) return false;
        m_window->setWindowTitle(argument.toString());
        return true;
    }
    const bool minimum = method == QLatin1String("setWindowMinimumSize");
    const bool maximum = method == QLatin1String("setWindowMaximumSize");
    if (!minimum && !maximum) return false;
    const std::optional<QSize> limit = size(argument);
    if (!limit) return false;
    // A minimum of (-1, 480) leaves size() as (QWIDGETSIZE_MAX, 480) and is set as (0, 480).
    if (minimum) {
        // An unbounded minimum is no minimum.
        m_window->setMinimumSize(limit->width() == QWIDGETSIZE_MAX ? 0 : limit->width(),
                                 limit->height() == QWIDGETSIZE_MAX ? 0 : limit->height());
    } else {
        m_window->setMaximumSize(*limit);
    }
    return true;
}
