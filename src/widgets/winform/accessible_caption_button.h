#pragma once

#include <QAccessibleWidget>

class CaptionButton;

// A caption button as assistive technology sees it: a push button with a
// Press action that does what a click does. It stays out of the Tab order,
// as the system's own title-bar buttons do.
class AccessibleCaptionButton : public QAccessibleWidget {
public:
    explicit AccessibleCaptionButton(CaptionButton *button);

    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

private:
    CaptionButton *button() const;
};
