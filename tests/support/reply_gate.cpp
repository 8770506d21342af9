/*
 * Opens once, setting the flag before the signal so slots see it open.
 */
#include "support/reply_gate.h"

void ReplyGate::open()
{
    if (m_open) return;
    m_open = true;
    emit opened();
}
