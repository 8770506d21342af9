#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QString>

class QTcpServer;
class QTcpSocket;
class ReplyGate;

// One request as the server received it.
struct TestHttpRequest {
    QByteArray method;
    QByteArray target;  // request-target as sent, e.g. "/a/b.png?x=1"
    QByteArray version; // e.g. "HTTP/1.1"
    QList<QPair<QByteArray, QByteArray>> headers; // in received order, names as sent
    QByteArray body;    // whatever Content-Length announced (usually empty)
    int connectionId = 0; // which TCP connection carried it (1, 2, ...)

    // Case-insensitive; the first header of that name, empty if absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    // The target without query and fragment ("/a/b.png"); for an absolute-form
    // target ("http://host/a") the part after the authority.
    QByteArray path() const;
};

// What to answer, including faults to play out.
struct TestHttpReply {
    int status = 200;
    QByteArray reason = "OK"; // reason phrase of the status line
    // Extra headers, sent as given. A Content-Length or Connection given here
    // replaces the one the server would add; "Connection: close" here also
    // makes the server close after the reply.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // >= 0: advertise the full body's Content-Length, send only this many body
    // bytes, then close the connection.
    int closeAfterBodyBytes = -1;
    // Close the connection right after reading the request, sending nothing.
    bool closeWithoutReply = false;
    // No Content-Length; the body ends when the server closes the connection.
    bool noContentLength = false;
    // No Content-Length; the body goes in chunks of 16 KiB ("Transfer-Encoding: chunked").
    bool chunked = false;
    // Wait this long (without blocking the event loop) before answering.
    // Later requests on the same connection wait behind it.
    int delayMs = 0;
    // If set and closed: wait, as for a delay, until the test opens it (the
    // delay is then not added).
    std::shared_ptr<ReplyGate> gate;
    // Read the request and never answer; the connection stays open.
    bool neverAnswer = false;
    // >= 0: advertise the full body's Content-Length, send only this many body
    // bytes, then fall silent with the connection open.
    int stallAfterBodyBytes = -1;
    // No Content-Length: the body is sent over and over without end, as fast
    // as the client reads it, until the client goes away.
    bool endlessBody = false;
    // A reply that trickles out: a piece of dripBytes every dripEveryMs (an
    // endless one runs on from the end of what it repeats into its start).
    enum class Drip {
        none,
        head,           // the whole reply, its head first
        body,           // the head at once, then the body
        interimAnswers, // "103 Early Hints" answers without end; the reply itself never comes
    };
    Drip drip = Drip::none;
    int dripEveryMs = 5;
    int dripBytes = 1;
    // If non-empty: sent byte for byte instead of a formatted reply.
    QByteArray raw;
    bool closeAfterRaw = true;
};

Q_DECLARE_METATYPE(TestHttpReply)

// A scriptable HTTP/1.1 server on a loopback address, for tests. Runs on the
// event loop of the thread that owns it. Keeps connections alive unless the
// client or the scripted reply says otherwise, and answers pipelined requests
// in order.
class TestHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<TestHttpReply(const TestHttpRequest &)>;

    // Listens on an ephemeral port. Refuses (isListening() false) any address
    // that is not a loopback one.
    explicit TestHttpServer(QObject *parent = nullptr,
                            const QHostAddress &address = QHostAddress(QStringLiteral("127.0.0.1")));
    ~TestHttpServer() override;
    TestHttpServer(const TestHttpServer &) = delete;
    TestHttpServer &operator=(const TestHttpServer &) = delete;

    bool isListening() const;
    quint16 port() const;
    QString host() const;                   // e.g. "127.0.0.1"
    QString url(const QString &path) const; // "http://127.0.0.1:PORT" + path

    // Exact match on the path part of the target (query ignored). A later
    // route for the same path replaces the earlier one.
    void route(const QByteArray &path, TestHttpReply reply);
    void route(const QByteArray &path, Handler handler);
    // For unrouted paths; by default 404 "Not Found" with body "not found".
    void setFallback(Handler handler);

    // Content-Type: text/html; charset=utf-8
    static TestHttpReply html(const QByteArray &body, int status = 200, const QByteArray &reason = "OK");
    static TestHttpReply withType(const QByteArray &contentType, const QByteArray &body, int status = 200,
                                  const QByteArray &reason = "OK");
    // Location header, empty body, reason phrase from the status.
    static TestHttpReply redirect(int status, const QByteArray &location);
    // The same with a body of `size` bytes, announced by Content-Length or
    // sent in chunks. A body past 16 MiB is not held but sent without end:
    // the length announced is never reached, or the last chunk never comes.
    static TestHttpReply redirectWithBody(int status, const QByteArray &location, qint64 size, bool chunked);
    // The usual reason phrase of a status ("Not Found"), or "Unknown".
    static QByteArray reasonPhrase(int status);

    const QList<TestHttpRequest> &requests() const; // everything received, in order
    QList<TestHttpRequest> requestsFor(const QByteArray &path) const;
    int connectionCount() const; // TCP connections accepted so far
    // Whether the connection of that id (TestHttpRequest::connectionId) is still open.
    bool isConnectionOpen(int connectionId) const;
    void clearRequests();

signals:
    // Emitted once a request, body included, has been read; before it is answered.
    void requestReceived(const TestHttpRequest &request);

private:
    struct Connection;
    struct Pending;

    void acceptConnections();
    void readFrom(int connectionId);
    void dropConnection(int connectionId);
    void parse(const std::shared_ptr<Connection> &connection);
    void answerQueued(const std::shared_ptr<Connection> &connection);
    void send(const std::shared_ptr<Connection> &connection, const Pending &pending, const TestHttpReply &reply);
    void closeConnection(const std::shared_ptr<Connection> &connection);
    void pumpEndlessBody(const std::shared_ptr<Connection> &connection, const QByteArray &unit);
    // Sends the bytes a piece at a time (over and over when endless), then
    // closes or goes on with the next answer.
    void dripOut(const std::shared_ptr<Connection> &connection, const QByteArray &bytes, const TestHttpReply &reply,
                 bool endless, bool closeAfter);
    TestHttpReply replyFor(const TestHttpRequest &request);

    QHostAddress m_address;
    QTcpServer *m_server = nullptr;
    QHash<QByteArray, Handler> m_routes;
    Handler m_fallback;
    QList<TestHttpRequest> m_requests;
    std::map<int, std::shared_ptr<Connection>> m_connections;
    int m_connectionCount = 0;
};
