#pragma once

#include <QLineEdit>

class EditableText;

// The single-line address field, bound both ways to the state's editable
// text: every edit goes to the text object, and text set by code shows here.
class UrlField : public QLineEdit {
    Q_OBJECT

public:
    explicit UrlField(EditableText &controller, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
