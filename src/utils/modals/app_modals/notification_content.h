#pragma once

#include <QColor>
#include <QString>

// What one notification bar shows and where. An empty title, a zero icon or an
// invalid accent colour leaves that part out.
struct NotificationContent {
    enum class Edge { top, bottom };
    // How assistive technology presents the bar: an alert asks for attention
    // (a refused action), a notification reports an outcome.
    enum class Kind { alert, notification };

    Edge edge = Edge::bottom;
    Kind kind = Kind::notification;
    QString title;
    QString message;
    char32_t icon = 0;
    int iconSize = 0;
    QColor iconColor;
    QColor accentColor;
};
