#include "platform/log/termination_signals.h"

#include <QSocketNotifier>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <iterator>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#ifdef Q_OS_UNIX
namespace {

constexpr std::array caught{SIGTERM, SIGHUP, SIGINT};

// The write end is the only thing the handler touches.
volatile sig_atomic_t writeEnd = -1;
int readEnd = -1;

extern "C" void onTerminationSignal(int signal)
{
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signal);
    if (writeEnd >= 0) {
        // A full pipe already holds a request to end: losing this one is no matter.
        [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    }
    errno = savedErrno;
}

// What each signal did before the handler took it over, given back when
// the object goes; an ignored signal is never taken over at all.
struct sigaction previousActions[std::size(caught)];
bool taken[std::size(caught)] = {};

// A signal ignored when the program started (as nohup starts it) stays
// ignored: its starter asked that it not end the program.
void takeOver()
{
    struct sigaction action = {};
    action.sa_handler = &onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(caught); ++i) {
        struct sigaction current = {};
        if (::sigaction(caught[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        taken[i] = ::sigaction(caught[i], &action, &previousActions[i]) == 0;
    }
}

void giveBack()
{
    for (std::size_t i = 0; i < std::size(caught); ++i) {
        if (taken[i]) ::sigaction(caught[i], &previousActions[i], nullptr);
        taken[i] = false;
    }
}

} // namespace
#endif

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
#ifdef Q_OS_UNIX
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) return;
    readEnd = ends[0];
    writeEnd = ends[1];
    m_notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPending);
    takeOver();
#endif
}

TerminationSignals::~TerminationSignals()
{
#ifdef Q_OS_UNIX
    if (!m_notifier) return;
    giveBack();
    delete m_notifier;
    const int write = writeEnd;
    writeEnd = -1;
    ::close(write);
    ::close(readEnd);
    readEnd = -1;
#endif
}

void TerminationSignals::readPending()
{
#ifdef Q_OS_UNIX
    unsigned char bytes[16];
    for (;;) {
        const ssize_t count = ::read(readEnd, bytes, sizeof bytes);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return;
        for (ssize_t i = 0; i < count; ++i) emit received(bytes[i]);
    }
#endif
}
