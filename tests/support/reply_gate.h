#pragma once

#include <QObject>

// Holds back the answers that carry it (TestHttpReply::gate) until the test
// opens it; opened, it lets every one of them go, and any later one at once.
class ReplyGate : public QObject {
    Q_OBJECT

public:
    void open();
    bool isOpen() const { return m_open; }

signals:
    void opened();

private:
    bool m_open = false;
};
