#pragma once

#include <QAccessibleWidget>

class QWidget;

// The application's window as assistive technology sees it: a window whose
// children are only what can be reached. While a modal layer is open, what
// it covers (everything stacked below it) is left out, as the rest of an
// application is while a real modal dialog is open.
class AccessibleWindow : public QAccessibleWidget {
public:
    explicit AccessibleWindow(QWidget *window);

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

private:
    // Index of the first reachable child among all of them.
    int firstReachable() const;
};
