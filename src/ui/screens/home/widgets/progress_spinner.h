#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// An indeterminate circular progress indicator: an arc that turns and
// grows and shrinks, drawn with the painter so it stays crisp at any scale.
class ProgressSpinner : public QWidget {
    Q_OBJECT

public:
    ProgressSpinner(int diameter, const QColor &color, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    QColor m_color;
    QVariantAnimation *m_animation;
};
