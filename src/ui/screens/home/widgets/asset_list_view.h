#pragma once

#include <QListView>

// The scrolling list of asset rows, with room to scroll past the last row:
// a button floating over the list's lower end must not hide that row for
// good. Its current row is current only while the list has the keys, so
// assistive technology never reads a row as focused next to the control
// that has them; the row is current again when the keys come back.
class AssetListView : public QListView {
    Q_OBJECT

public:
    explicit AssetListView(QWidget *parent = nullptr);

    // The empty room below the last row, in logical pixels.
    int bottomMargin() const { return m_bottomMargin; }
    void setBottomMargin(int margin);

protected:
    void updateGeometries() override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int m_bottomMargin = 0;
    QPersistentModelIndex m_rowBeforeFocusLeft;
};
