#pragma once

#include <QAccessibleWidget>

class ModalOverlay;

// The modal layer as assistive technology sees it: a modal dialog, named and
// described by its content and placed where the content is drawn (the dimmed
// backdrop around it is not part of the dialog).
class AccessibleModalLayer : public QAccessibleWidget {
public:
    explicit AccessibleModalLayer(ModalOverlay *layer);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QRect rect() const override;

private:
    ModalOverlay *layer() const;
};
