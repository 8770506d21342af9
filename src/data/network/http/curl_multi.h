#pragma once

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <QObject>
#include <QTimer>

#include <curl/curl.h>

class QSocketNotifier;
class CurlTransfer;

// Drives libcurl's multi socket interface from the Qt event loop: socket
// notifiers report readiness, a single-shot timer serves libcurl's time-outs,
// and finished transfers are completed on this same thread. The multi handle
// keeps its connection pool, so requests to one server reuse connections.
// A second timer ends transfers on which nothing arrived for their stall
// time-out, or too little (see CurlTransfer::pace).
class CurlMulti : public QObject {
    Q_OBJECT

public:
    explicit CurlMulti(QObject *parent = nullptr);
    ~CurlMulti() override;

    // Starts the transfer; it completes through CurlTransfer::finish.
    void start(CurlTransfer &transfer);

    // Takes a running transfer out without completing it (one going away).
    void remove(CurlTransfer &transfer);

    // Ends a running transfer at once: out of the multi handle, so that no
    // more of it is read, and completed as cancelled from the event loop,
    // never from within this call. Nothing for a transfer not running.
    void stop(CurlTransfer &transfer);
    // Stops every running transfer.
    void stopAll();

private:
    // The notifiers of one socket, handed to libcurl as the socket's own
    // data (curl_multi_assign) for as long as it watches the socket.
    struct Watch {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };

    static int onSocket(CURL *easy, curl_socket_t socket, int what, void *self, void *socketData);
    static int onTimer(CURLM *multi, long timeoutMs, void *self);

    bool ensureMulti();
    void watch(curl_socket_t socket, int what, Watch *watch);
    void unwatch(curl_socket_t socket, Watch *watch);
    // Ends every running transfer with the multi handle's failure.
    void failRunning(CURLMcode code);
    void act(curl_socket_t socket, int events);
    void completeFinished();
    void checkStalls();
    void finishStopped();

    CURLM *m_multi = nullptr;
    QTimer m_timer;
    QTimer m_stallGuard;
    // Every socket's watch, to be let go of with the multi handle.
    std::unordered_set<Watch *> m_watches; // every watch, idle ones too
    // The watches of sockets libcurl let go of, their notifiers disabled, by
    // socket number: a kept-alive connection is watched again at its next
    // transfer, and a number the system hands out again is the same to a
    // notifier. One per number, so no more than the sockets ever open at once.
    std::unordered_map<curl_socket_t, Watch *> m_idle;
    std::unordered_set<CurlTransfer *> m_running;
    // Stopped, out of the multi handle, their completion queued.
    std::vector<CurlTransfer *> m_stopped;
};
