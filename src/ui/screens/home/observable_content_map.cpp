/*
 * Replaces the whole held map, then emits changed() afterwards.
 */
#include "ui/screens/home/observable_content_map.h"

void ObservableContentMap::setValue(ContentMap value)
{
    m_value = std::move(value);
    emit changed();
}
