/*
 * Hands out one shared table that is never deleted, so references stay valid.
 */
#include "routers/routes.h"

const QMap<QString, Routes::PageBuilder> &Routes::routes()
{
    static const auto *const table = new QMap<QString, PageBuilder>;
    return *table;
}
