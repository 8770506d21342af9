#pragma once

#include <QAccessible>
#include <QLatin1StringView>

// Has Qt build an `Interface` for every object of the widget class `Widget`,
// and of its subclasses that have no interface of their own, so that
// assistive technology reads the widget through it. Once per process and
// class; later calls do nothing. Each such widget calls it first thing in its
// constructor, before anything there can have Qt build an interface for it:
//     registerAccessibleInterface<AccessibleCaptionButton, CaptionButton>();
template<typename Interface, typename Widget>
void registerAccessibleInterface()
{
    [[maybe_unused]] static const bool registered = [] {
        QAccessible::installFactory([](const QString &className, QObject *object) -> QAccessibleInterface * {
            // Qt asks once per class of the object's hierarchy, most derived
            // first; this answers at Widget's own.
            if (className != QLatin1StringView(Widget::staticMetaObject.className())) return nullptr;
            return new Interface(static_cast<Widget *>(object));
        });
        return true;
    }();
}
