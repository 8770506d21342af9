/*
 * Creates the two buttons and turns their clicks into requests to the top-level window, which is
 * looked up at click time, so this widget may be reparented after construction.
 */
#include "widgets/winform/window_buttons.h"

#include <QHBoxLayout>

#include "widgets/winform/caption_button.h"

WindowButtons::WindowButtons(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
#ifndef Q_OS_MACOS
    // On macOS this is skipped and both button pointers stay null.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_minimize = new CaptionButton(CaptionButton::Icon::Minimize, buttonColors(), this);
    m_close = new CaptionButton(CaptionButton::Icon::Close, closeButtonColors(), this);
    row->addWidget(m_minimize);
    row->addWidget(m_close);
    connect(m_minimize, &CaptionButton::clicked, this, [this] { window()->showMinimized(); });
    // The same request as the system's own close command.
    connect(m_close, &CaptionButton::clicked, this, [this] { window()->close(); });
#endif
}
