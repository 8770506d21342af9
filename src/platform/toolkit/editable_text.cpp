#include "platform/toolkit/editable_text.h"

void EditableText::setText(const QString &text)
{
    if (text == m_text) return;
    m_text = text;
    emit textChanged(m_text);
}
