/*
 * Fills in the content of two notification bars, an alert at the bottom edge and a success notice
 * at the top, and hands it to one helper that shows it. The one-argument alert goes through the
 * two-argument one with a default message, so both look alike.
 */
#include "utils/modals/app_modals/toaster.h"

#include <QCoreApplication>
#include <QWidget>

#include "ui/theme/material_icons.h"
#include "utils/modals/app_modals/notification_bar.h"

namespace {

const QColor successGreen = QColor::fromRgba(0xFF81C784);

void present(QWidget *context, const NotificationContent &content)
{
    // Without a widget there is no window to show the bar over, so the call does nothing.
    if (!context) return;
    auto *bar = new NotificationBar(content, context->window());
    bar->present();
}

} // namespace

void Toaster::showStaticModal(QWidget *context)
{
    showStaticModal(context, QCoreApplication::translate("Toaster", "Please enter a valid URL"));
}

void Toaster::showStaticModal(QWidget *context, const QString &message)
{
    NotificationContent content;
    content.edge = NotificationContent::Edge::bottom;
    content.kind = NotificationContent::Kind::alert;
    content.title = QCoreApplication::translate("Toaster", "Error");
    content.message = message;
    present(context, content);
}

void Toaster::showSuccessModal(QWidget *context)
{
    NotificationContent content;
    content.edge = NotificationContent::Edge::top;
    content.message = QCoreApplication::translate("Toaster", "Download Complete");
    content.icon = MaterialIcons::check;
    content.iconSize = 28;
    content.iconColor = successGreen;
    content.accentColor = successGreen;
    present(context, content);
}
