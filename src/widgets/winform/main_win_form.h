#pragma once

#include <QWidget>

class AppBar;

// The window's own frame: a 1-pixel border in the theme's secondary colour
// (none on macOS) around a column of the title bar and the page content,
// which fills the height below it.
class MainWinForm : public QWidget {
    Q_OBJECT

public:
    explicit MainWinForm(QWidget *content, QWidget *parent = nullptr);

    AppBar *appBar() const { return m_appBar; }
    // Border width in logical pixels: 1, or 0 on macOS.
    static int borderWidth();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppBar *m_appBar;
};
