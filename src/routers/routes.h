#pragma once

#include <functional>

#include <QMap>
#include <QString>

class QWidget;

// The named-route table: route name to page builder. The home page is the
// only page, so the table is empty; created on its first read and kept.
class Routes {
public:
    using PageBuilder = std::function<QWidget *()>;

    static const QMap<QString, PageBuilder> &routes();
};
