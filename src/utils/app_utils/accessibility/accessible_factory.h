#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// The accessible interfaces of the application's own controls, for the
// widgets whose default interface would tell assistive technology too little:
// the caption buttons, the notification bars, the modal layer and the window
// that holds it.
class AccessibleFactory {
public:
    // Registers the factory with Qt; later calls do nothing.
    static void install();

    // The interface for one object, or null to leave it to Qt.
    static QAccessibleInterface *create(const QString &className, QObject *object);
};
