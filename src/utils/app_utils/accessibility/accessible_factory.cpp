/*
 * Gives Qt a factory that matches an object to one of four accessible interfaces by trying casts
 * in turn. Once install() has run, Qt calls create() itself and takes over the interface it
 * returns.
 */
#include "utils/app_utils/accessibility/accessible_factory.h"

#include <QAccessible>

#include "platform/host_window.h"
#include "ui/screens/headers/modal_overlay.h"
#include "utils/app_utils/accessibility/accessible_caption_button.h"
#include "utils/app_utils/accessibility/accessible_modal_layer.h"
#include "utils/app_utils/accessibility/accessible_notification_bar.h"
#include "utils/app_utils/accessibility/accessible_window.h"
#include "utils/modals/app_modals/notification_bar.h"
#include "widgets/winform/caption_button.h"

void AccessibleFactory::install()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(&AccessibleFactory::create);
}

QAccessibleInterface *AccessibleFactory::create(const QString &className, QObject *object)
{
    // Qt asks once per class of the object's hierarchy, most derived first;
    // answering on the most derived one is enough.
    if (className != QLatin1String(object->metaObject()->className())) return nullptr;
    // The casts accept subclasses too: an object of a class derived from CaptionButton is answered
    // under its own class name, before Qt gets to asking with "CaptionButton".
    if (auto *button = qobject_cast<CaptionButton *>(object)) return new AccessibleCaptionButton(button);
    if (auto *bar = qobject_cast<NotificationBar *>(object)) return new AccessibleNotificationBar(bar);
    if (auto *layer = qobject_cast<ModalOverlay *>(object)) return new AccessibleModalLayer(layer);
    if (auto *window = qobject_cast<HostWindow *>(object)) return new AccessibleWindow(window);
    // Null is not an error: Qt goes on to the next class name and its own interfaces.
    return nullptr;
}
