#pragma once

#include <QPointer>
#include <QWidget>

// A modal layer over a whole window: a dimmed backdrop with the content
// centred on it. A click on the backdrop or Escape closes it; while it is
// open the keyboard focus stays inside it and nothing underneath gets input.
// It deletes itself once closed.
class ModalOverlay : public QWidget {
    Q_OBJECT

public:
    // Takes ownership of the content.
    ModalOverlay(QWidget *content, QWidget *window);

    QWidget *content() const { return m_content; }

    // Shows the layer above everything in the window and moves the focus to
    // the first focusable widget of the content.
    void open();

public slots:
    // Closes the layer and gives the focus back to where it was.
    void dismiss();

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void layOut();
    QList<QWidget *> focusables() const;
    void keepFocusInside(QWidget *now);

    QWidget *m_content;
    QPointer<QWidget> m_previousFocus;
    bool m_pressedOutside = false;
    bool m_dismissed = false;
};
