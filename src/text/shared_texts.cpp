/*
 * Searches with the view itself, so a text already kept costs no allocation.
 */
#include "text/shared_texts.h"

SharedTexts::Text SharedTexts::get(std::string_view text)
{
    if (const auto found = m_texts.find(text); found != m_texts.end()) return *found;
    return *m_texts.insert(std::make_shared<const std::string>(text)).first;
}
