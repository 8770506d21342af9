#pragma once

#include <unordered_map>

#include <QObject>
#include <QTimer>

#include <curl/curl.h>

class QSocketNotifier;
class CurlTransfer;

// Drives libcurl's multi socket interface from the Qt event loop: socket
// notifiers report readiness, a single-shot timer serves libcurl's time-outs,
// and finished transfers are completed on this same thread. The multi handle
// keeps its connection pool, so requests to one server reuse connections.
class CurlMulti : public QObject {
    Q_OBJECT

public:
    explicit CurlMulti(QObject *parent = nullptr);
    ~CurlMulti() override;

    // Starts the transfer; it completes through CurlTransfer::finish.
    void start(CurlTransfer &transfer);

private:
    struct Watch {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };

    static int onSocket(CURL *easy, curl_socket_t socket, int what, void *self, void *socketData);
    static int onTimer(CURLM *multi, long timeoutMs, void *self);

    void watch(curl_socket_t socket, int what);
    void unwatch(curl_socket_t socket);
    void act(curl_socket_t socket, int events);
    void completeFinished();

    CURLM *m_multi = nullptr;
    QTimer m_timer;
    std::unordered_map<curl_socket_t, Watch> m_watches;
};
