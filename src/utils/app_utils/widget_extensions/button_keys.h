#pragma once

#include <QObject>

// Return and the keypad's Enter press a focused button the way Space does:
// the button goes down on the key's press and is clicked on its release. Qt
// gives buttons Space only, so without this Enter on a focused button did
// nothing. One filter on the application serves every button of the
// application's windows, present and future; Qt's own dialogs keep their
// rule, Enter pressing the dialog's default button.
class ButtonKeys : public QObject {
public:
    // Installs the filter on the running application, once.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ButtonKeys(QObject *parent);

    static QString name();
};
