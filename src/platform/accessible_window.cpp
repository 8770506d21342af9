/*
 * Hides from assistive technology the children stacked below the topmost visible modal layer. The
 * three overrides shift between the base class's indexes and the reachable ones by the same
 * offset, found anew at each call, so they agree as layers open and close.
 */
#include "platform/accessible_window.h"

#include <QWidget>

#include "ui/screens/headers/modal_overlay.h"

AccessibleWindow::AccessibleWindow(QWidget *window)
    : QAccessibleWidget(window, QAccessible::Window)
{
}

int AccessibleWindow::firstReachable() const
{
    // Children come in stacking order, the topmost last.
    for (int i = QAccessibleWidget::childCount() - 1; i >= 0; --i) {
        const QAccessibleInterface *candidate = QAccessibleWidget::child(i);
        const auto *layer = candidate ? qobject_cast<const ModalOverlay *>(candidate->object()) : nullptr;
        if (layer && layer->isVisible()) return i;
    }
    return 0;
}

int AccessibleWindow::childCount() const
{
    // With five children and an open layer at index 3, two remain, and child(0) is the layer
    // itself.
    return QAccessibleWidget::childCount() - firstReachable();
}

QAccessibleInterface *AccessibleWindow::child(int index) const
{
    // Once shifted, a negative index could land on a covered child.
    if (index < 0) return nullptr;
    return QAccessibleWidget::child(firstReachable() + index);
}

int AccessibleWindow::indexOfChild(const QAccessibleInterface *child) const
{
    const int index = QAccessibleWidget::indexOfChild(child);
    if (index < 0) return -1;
    const int first = firstReachable();
    return index < first ? -1 : index - first;
}
