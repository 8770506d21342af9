/*
 * Covers a window with a child widget that takes the mouse, holds the keyboard focus and can be
 * closed once. open() notes the focused widget before it shows the layer and moves the focus;
 * dismiss() hides it, gives the focus back, tells listeners and schedules deletion. Two things
 * hold the focus: Tab wraps around the content's own widgets, and a watch on the application's
 * focus changes pulls it back from elsewhere in the window.
 */
#include "ui/screens/headers/modal_overlay.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

#include "platform/accessible_registration.h"
#include "ui/screens/headers/accessible_modal_layer.h"

namespace {

// Black at 54 %: the usual dimming behind a dialog.
const QColor backdrop(0, 0, 0, 138);

} // namespace

ModalOverlay::ModalOverlay(QWidget *content, QWidget *window)
    : QWidget(window)
    , m_content(content)
{
    registerAccessibleInterface<AccessibleModalLayer, ModalOverlay>();
    setObjectName(QStringLiteral("modalOverlay"));
    m_content->setParent(this);
    window->installEventFilter(this);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape works only while the focus is on the layer or inside it, so it depends on the focus
    // being kept there.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &ModalOverlay::dismiss);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { keepFocusInside(now); });
    hide();
}

void ModalOverlay::open()
{
    m_previousFocus = QApplication::focusWidget();
    layOut();
    show();
    raise();
    const QList<QWidget *> candidates = focusables();
    if (!candidates.isEmpty()) candidates.first()->setFocus(Qt::PopupFocusReason);
    else setFocus(Qt::PopupFocusReason);
}

void ModalOverlay::dismiss()
{
    if (m_dismissed) return;
    // Set before the focus moves, so that keepFocusInside does not pull it back, and a second call
    // does nothing.
    m_dismissed = true;
    hide();
    if (m_previousFocus) m_previousFocus->setFocus(Qt::PopupFocusReason);
    emit closed();
    // Deferred because this can run inside the layer's own mouse handler, which still uses its
    // members afterwards.
    deleteLater();
}

void ModalOverlay::layOut()
{
    if (!parentWidget()) return;
    setGeometry(parentWidget()->rect());
    m_content->adjustSize();
    // Content larger than the window is cut down to it: 500 x 300 in a 400 x 600 window becomes
    // 400 x 300 at (0, 150).
    const QSize size = m_content->size().boundedTo(this->size());
    m_content->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

void ModalOverlay::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), backdrop);
}

void ModalOverlay::mousePressEvent(QMouseEvent *event)
{
    // Presses that reach the layer itself are on the backdrop or on a part of
    // the content that did not take them.
    m_pressedOutside = !m_content->geometry().contains(event->position().toPoint());
    event->accept();
}

void ModalOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    const bool outside = !m_content->geometry().contains(event->position().toPoint());
    // Press and release must both be outside, so a drag that starts in the content and ends on the
    // backdrop does not close the layer.
    if (m_pressedOutside && outside && event->button() == Qt::LeftButton) dismiss();
    m_pressedOutside = false;
    event->accept();
}

bool ModalOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) layOut();
    return QWidget::eventFilter(watched, event);
}

QList<QWidget *> ModalOverlay::focusables() const
{
    QList<QWidget *> out;
    // The content's own focus chain, so Tab follows the order it set up.
    QWidget *start = m_content;
    // The chain is a ring through the whole window, hence the ancestor test and the stop at the
    // start.
    for (QWidget *w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        if (!m_content->isAncestorOf(w)) continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(m_content)) out << w;
    }
    return out;
}

bool ModalOverlay::focusNextPrevChild(bool next)
{
    const QList<QWidget *> candidates = focusables();
    // Returning true ends the search here; otherwise Tab could go on to widgets under the layer.
    if (candidates.isEmpty()) return true;
    const int current = candidates.indexOf(QApplication::focusWidget());
    const int count = int(candidates.size());
    // Of three widgets, back from the first gives (0 + 2) % 3 = 2, the last. Focus outside the
    // list goes to the first.
    const int target = current < 0 ? 0 : (current + (next ? 1 : count - 1)) % count;
    candidates[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void ModalOverlay::keepFocusInside(QWidget *now)
{
    // Focus in another window, or in none, is left alone.
    if (m_dismissed || !isVisible() || !now || now->window() != window()) return;
    if (now == this || isAncestorOf(now)) return;
    // Whatever else is asked, a widget under the layer must not take the keys.
    const QList<QWidget *> candidates = focusables();
    if (!candidates.isEmpty()) candidates.first()->setFocus(Qt::OtherFocusReason);
    else setFocus(Qt::OtherFocusReason);
}
