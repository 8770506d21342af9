#pragma once

#include <QObject>

#include "ui/screens/home/content_map.h"

// Holds the one content map of the screen. Assigning a new map notifies the
// listeners; changes made inside the held map do not.
class ObservableContentMap : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    ContentMap &value() { return m_value; }
    const ContentMap &value() const { return m_value; }
    void setValue(ContentMap value);

signals:
    void changed();

private:
    ContentMap m_value;
};
