#include "ui/screens/home/widgets/progress_spinner.h"

#include <cmath>

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

// One cycle of the arc, in milliseconds.
constexpr int cycleMs = 1333 * 2;

} // namespace

ProgressSpinner::ProgressSpinner(int diameter, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_color(color)
    , m_animation(new QVariantAnimation(this))
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(cycleMs);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

QSize ProgressSpinner::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void ProgressSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_animation->start();
}

void ProgressSpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_animation->stop();
}

void ProgressSpinner::paintEvent(QPaintEvent *)
{
    const qreal t = m_animation->currentValue().toReal();
    // The head leads in the first half of a cycle and the tail catches up in
    // the second, while the whole arc keeps turning.
    const auto ease = [](qreal x) { return 0.5 - 0.5 * std::cos(x * M_PI); };
    const qreal half = t < 0.5 ? t * 2 : (t - 0.5) * 2;
    const qreal head = t < 0.5 ? ease(half) : 1.0;
    const qreal tail = t < 0.5 ? 0.0 : ease(half);
    const qreal minSpan = 0.04;
    const qreal span = minSpan + (head - tail) * 0.75;
    const qreal start = t * 720.0 + tail * 270.0;

    const qreal stroke = qMax<qreal>(2.0, m_diameter / 8.0);
    const QRectF circle = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_color, stroke, Qt::SolidLine, Qt::SquareCap));
    // Qt counts angles in sixteenths of a degree, counter-clockwise.
    painter.drawArc(circle, int(-(start) * 16), int(-(span * 360.0) * 16));
}
