#pragma once

#include <QAccessibleWidget>

class NotificationBar;

// A notification bar as assistive technology sees it: an alert or a
// notification, named by its title and message, so that a screen reader
// speaks it as it appears.
class AccessibleNotificationBar : public QAccessibleWidget {
public:
    explicit AccessibleNotificationBar(NotificationBar *bar);

    QAccessible::Role role() const override;
};
