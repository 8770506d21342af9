/*
 * Filters the application's key events and replaces a plain Return or Enter on a button with a
 * Space event of the same type.
 */
#include "utils/app_utils/widget_extensions/button_keys.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>

void ButtonKeys::install()
{
    QCoreApplication *application = QCoreApplication::instance();
    // The object name set in the constructor is what marks the filter as installed.
    if (!application || application->findChild<QObject *>(name(), Qt::FindDirectChildrenOnly)) return;
    auto *filter = new ButtonKeys(application);
    application->installEventFilter(filter);
}

bool ButtonKeys::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    // Enter on the keypad carries KeypadModifier; with Shift, Ctrl or the like the key passes
    // unchanged.
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (!button || qobject_cast<QDialog *>(button->window())) return false;
    QKeyEvent space(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), key->isAutoRepeat());
    // This event passes through the filter as well, but Space fails the key test above, so it does
    // not recurse.
    QCoreApplication::sendEvent(button, &space);
    event->setAccepted(space.isAccepted());
    return true;
}

ButtonKeys::ButtonKeys(QObject *parent)
    : QObject(parent)
{
    setObjectName(name());
}

QString ButtonKeys::name()
{
    return QStringLiteral("pellmireButtonKeys");
}
