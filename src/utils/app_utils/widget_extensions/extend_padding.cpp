/*
 * Wraps a widget in a container whose layout margins are the padding.
 */
#include "utils/app_utils/widget_extensions/extend_padding.h"

#include <QVBoxLayout>
#include <QWidget>

namespace {

// The container takes the element's current parent before addWidget moves the element into it;
// placing it in an outer layout is left to the caller.
QWidget *padded(QWidget *element, QMargins margins)
{
    auto *container = new QWidget(element->parentWidget());
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    layout->addWidget(element);
    return container;
}

} // namespace

QWidget *ExtendPadding::paddingHV(QWidget *element)
{
    return padded(element, marginsHV);
}

QWidget *ExtendPadding::paddingLRTB(QWidget *element)
{
    return padded(element, marginsLRTB);
}
