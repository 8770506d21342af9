#pragma once

#include <vector>

#include <QtGlobal>

// A loopback port whose queue of connections waiting to be accepted is full,
// so that a new connection to it is never made: the kernel drops its SYN and
// the client waits until its connect time-out.
class FullBacklogListener {
public:
    FullBacklogListener();
    ~FullBacklogListener();
    FullBacklogListener(const FullBacklogListener &) = delete;
    FullBacklogListener &operator=(const FullBacklogListener &) = delete;

    bool isReady() const { return m_port != 0; }
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    std::vector<int> m_fillers;
    quint16 m_port = 0;
};
