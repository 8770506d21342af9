/*
 * Describes a modal overlay to accessibility clients, filling in from its content what the overlay
 * itself does not supply.
 */
#include "ui/screens/headers/accessible_modal_layer.h"

#include "ui/screens/headers/modal_overlay.h"

AccessibleModalLayer::AccessibleModalLayer(ModalOverlay *layer)
    : QAccessibleWidget(layer, QAccessible::Dialog)
{
}

ModalOverlay *AccessibleModalLayer::layer() const
{
    // The constructor accepts only a ModalOverlay, so the static cast holds.
    return static_cast<ModalOverlay *>(widget());
}

QString AccessibleModalLayer::text(QAccessible::Text t) const
{
    const QString own = QAccessibleWidget::text(t);
    // A text set on the overlay itself wins over the content's.
    if (!own.isEmpty()) return own;
    const QWidget *content = layer()->content();
    switch (t) {
    case QAccessible::Name: return content->accessibleName();
    case QAccessible::Description: return content->accessibleDescription();
    default: return own;
    }
}

QAccessible::State AccessibleModalLayer::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.modal = true;
    return state;
}

QRect AccessibleModalLayer::rect() const
{
    const QWidget *content = layer()->content();
    if (!layer()->isVisible()) return {};
    // Accessibility rectangles are in screen coordinates, hence the mapping of the content's
    // corner.
    return QRect(content->mapToGlobal(QPoint(0, 0)), content->size());
}
