#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the requests to end the process (SIGTERM, SIGHUP and SIGINT) into a
// signal on the event loop, so that the program ends as a closed window ends
// it: what is in flight is dropped, then the process exits. The handlers only
// write a byte to a pipe that the event loop watches; nothing else runs inside
// them. A signal ignored when the object is made (as under nohup) stays
// ignored and is never received. One object at a time; the actions in place
// before are back once it is gone.
// Elsewhere than on POSIX systems it never signals.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

signals:
    // Which signal came (SIGTERM, SIGHUP or SIGINT); once for each that came.
    void received(int signal);

private:
    void readPending();

    QSocketNotifier *m_notifier = nullptr;
};
