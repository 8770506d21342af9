#pragma once

#include <functional>

#include <QWidget>

class EditableText;
class IconButton;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The headers dialog's body: a rounded panel with the title, a ten-line
// field that edits the given text object directly, and Save; a red cross at
// the panel's top-left corner closes without saving.
class HeadersText : public QWidget {
    Q_OBJECT

public:
    HeadersText(EditableText &controller, std::function<void()> onSave, QWidget *parent = nullptr);

    EditableText &controller;
    const std::function<void()> onSave;

    QPlainTextEdit *field() const { return m_field; }
    QPushButton *saveButton() const { return m_save; }
    IconButton *closeButton() const { return m_close; }

signals:
    // The cross was pressed.
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_title;
    QPlainTextEdit *m_field;
    QPushButton *m_save;
    IconButton *m_close;
};
