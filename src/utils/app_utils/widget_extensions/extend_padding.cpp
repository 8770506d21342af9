#include "utils/app_utils/widget_extensions/extend_padding.h"

#include <QVBoxLayout>
#include <QWidget>

QWidget *ExtendPadding::paddingHV(QWidget *element)
{
    return padded(element, 25, 0, 25, 0);
}

QWidget *ExtendPadding::paddingLRTB(QWidget *element)
{
    return padded(element, 0, 5, 0, 0);
}

QWidget *ExtendPadding::padded(QWidget *element, int left, int top, int right, int bottom)
{
    auto *container = new QWidget(element->parentWidget());
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(left, top, right, bottom);
    layout->setSpacing(0);
    layout->addWidget(element);
    return container;
}
