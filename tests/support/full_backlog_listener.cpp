/*
 * Fills a loopback listener's queue with connections of its own and keeps them open for the
 * object's lifetime. Any failure on the way returns early with the port still 0, which isReady()
 * reports.
 */
#include "support/full_backlog_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

FullBacklogListener::FullBacklogListener()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_listener < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 lets the kernel pick a free one; getsockname writes it back into the address the
    // fillers connect to.
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(m_listener, 0) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        return;
    }
    // Connections nobody accepts fill the queue (a backlog of 0 still holds one).
    for (int i = 0; i < 3; ++i) {
        // Non-blocking, because a connect beyond the full queue would otherwise hang here; it
        // reports EINPROGRESS instead.
        const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (filler < 0) return;
        m_fillers.push_back(filler);
        const int result = ::connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof address);
        if (result != 0 && errno != EINPROGRESS) return;
    }
    m_port = ntohs(address.sin_port);
}

FullBacklogListener::~FullBacklogListener()
{
    for (const int filler : m_fillers) ::close(filler);
    if (m_listener >= 0) ::close(m_listener);
}
