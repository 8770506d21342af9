#pragma once

#include <string>

#include <QObject>
#include <QString>

// The current text of a text field, readable by code at any time.
class EditableText : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const QString &text() const { return m_text; }
    std::string toStdString() const { return m_text.toStdString(); }
    void setText(const QString &text);

signals:
    void textChanged(const QString &text);

private:
    QString m_text;
};
