/*
 * Answers assistive technology from the live button: state is read from the widget on each query,
 * and a press goes through its click(), so it arrives by the same deferred signal as a mouse
 * click.
 */
#include "widgets/winform/accessible_caption_button.h"

#include "widgets/winform/caption_button.h"

AccessibleCaptionButton::AccessibleCaptionButton(CaptionButton *button)
    : QAccessibleWidget(button, QAccessible::Button)
{
}

CaptionButton *AccessibleCaptionButton::button() const
{
    return static_cast<CaptionButton *>(widget());
}

QAccessible::State AccessibleCaptionButton::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.pressed = button()->isPressed();
    state.hotTracked = button()->isHovered();
    return state;
}

QStringList AccessibleCaptionButton::actionNames() const
{
    // A disabled button offers no action; doAction checks again because the button may be disabled
    // between the two calls.
    if (!button()->isEnabled()) return {};
    return {pressAction()};
}

void AccessibleCaptionButton::doAction(const QString &actionName)
{
    if (actionName == pressAction() && button()->isEnabled()) button()->click();
}

QStringList AccessibleCaptionButton::keyBindingsForAction(const QString &) const
{
    return {};
}
