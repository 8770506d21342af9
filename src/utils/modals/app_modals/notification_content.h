#pragma once

#include <QColor>
#include <QString>

// What one notification bar shows and where. An empty title, a zero icon or an
// invalid accent colour leaves that part out.
struct NotificationContent {
    enum class Edge { top, bottom };

    Edge edge = Edge::bottom;
    QString title;
    QString message;
    char32_t icon = 0;
    int iconSize = 0;
    QColor iconColor;
    QColor accentColor;
};
