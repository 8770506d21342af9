#pragma once

#include <QLabel>

// A label that wraps its text onto at most a given number of lines and
// cuts the rest with an ellipsis at the end of the last one. Words break
// between them, or inside a word wider than the label. Assistive
// technology reads the whole text.
class ClampedLabel : public QLabel {
    Q_OBJECT

public:
    ClampedLabel(const QString &text, int maxLines, QWidget *parent = nullptr);

    const QString &fullText() const { return m_fullText; }
    int maxLines() const { return m_maxLines; }
    // At the label's present width.
    bool isElided() const { return m_elided; }
    int shownLineCount() const { return int(text().count(QLatin1Char('\n'))) + 1; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Lines {
        QStringList lines;
        bool elided = false;
    };
    Lines linesFor(int width) const;
    void relayOut();

    QString m_fullText;
    int m_maxLines;
    bool m_elided = false;
};
