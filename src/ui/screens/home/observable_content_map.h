#pragma once

#include "ui/screens/home/content_map.h"

// Holds the one content map of the screen. The flows change the held map in
// place and tell no one; the screen shows it as it stands at each rebuild.
// Hence a plain holder despite its name: there is no one to notify.
class ObservableContentMap {
public:
    ContentMap &value() { return m_value; }
    const ContentMap &value() const { return m_value; }

private:
    ContentMap m_value;
};
