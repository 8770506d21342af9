#pragma once

#include <QListView>

// The scrolling list of asset rows, with room to scroll past the last row:
// a button floating over the list's lower end must not hide that row for
// good.
class AssetListView : public QListView {
    Q_OBJECT

public:
    explicit AssetListView(QWidget *parent = nullptr);

    // The empty room below the last row, in logical pixels.
    int bottomMargin() const { return m_bottomMargin; }
    void setBottomMargin(int margin);

protected:
    void updateGeometries() override;

private:
    int m_bottomMargin = 0;
};
