/*
 * Derives the spoken role from the kind in the bar's content, read again at each query.
 */
#include "utils/modals/app_modals/accessible_notification_bar.h"

#include "utils/modals/app_modals/notification_bar.h"

AccessibleNotificationBar::AccessibleNotificationBar(NotificationBar *bar)
    : QAccessibleWidget(bar)
{
}

QAccessible::Role AccessibleNotificationBar::role() const
{
    // The constructor takes only a NotificationBar, so this downcast holds.
    const auto *bar = static_cast<const NotificationBar *>(widget());
    return bar->content().kind == NotificationContent::Kind::alert ? QAccessible::AlertMessage
                                                                   : QAccessible::Notification;
}
