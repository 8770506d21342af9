/*
 * Serves scripted HTTP answers on the Qt event loop. Bytes from each socket gather in a
 * per-connection buffer, parse cuts them into requests and queues them, and answerQueued takes
 * them one at a time, asks a route or the fallback for the reply and passes it to send. Delays,
 * gates, drips, stalls and endless bodies hold the queue through the connection's waiting flag, so
 * a later answer cannot overtake an earlier one. Connection state is held by shared pointer,
 * because a signal may drop a connection while a call further up the stack still works on it.
 */
#include "support/test_http_server.h"

#include "support/reply_gate.h"

#include <cctype>

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtGlobal>

namespace {

// Anything bigger than this without the blank line ending the head is refused.
constexpr qsizetype kMaxHeadSize = 64 * 1024;

// Case is ignored, so "content-length" matches "Content-Length".
bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The result points into the list and holds only while the list is unchanged. Null means absent,
// which keeps a header sent with an empty value distinguishable. With duplicates the first one
// wins.
const QByteArray *findHeader(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    for (const auto &header : headers) {
        if (sameName(header.first, name)) return &header.second;
    }
    return nullptr;
}

// Whether a comma separated header value such as "keep-alive, Upgrade" holds the token.
bool hasToken(const QByteArray &value, const QByteArray &token)
{
    const QList<QByteArray> parts = value.split(',');
    for (const QByteArray &part : parts) {
        // Splitting "keep-alive, Upgrade" leaves " Upgrade" with its space, hence the trim.
        if (sameName(part.trimmed(), token)) return true;
    }
    return false;
}

bool isTokenChar(char c)
{
    // Spelled out as ASCII ranges, so neither the locale nor the sign of char plays a part.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(const QByteArray &text)
{
    // Empty text must fail here: parse passes an empty name for a header line without a usable
    // colon and relies on the refusal.
    if (text.isEmpty()) return false;
    for (char c : text) {
        if (!isTokenChar(c)) return false;
    }
    return true;
}

// Each chunk is its size in hex, the bytes and a line break. A body of 20000 bytes becomes a chunk
// marked "4000" (16384 bytes), one marked "e20" (3616 bytes) and the closing "0". An empty body
// gives the closing chunk alone.
QByteArray inChunks(const QByteArray &body)
{
    constexpr qsizetype chunk = 16 * 1024;
    QByteArray out;
    for (qsizetype at = 0; at < body.size(); at += chunk) {
        const QByteArray piece = body.mid(at, chunk);
        out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    return out + "0\r\n\r\n";
}

TestHttpReply plainReply(int status, const QByteArray &body)
{
    TestHttpReply reply = TestHttpServer::withType("text/plain; charset=utf-8", body, status,
                                                   TestHttpServer::reasonPhrase(status));
    // send looks for this header and closes the connection after the reply.
    reply.headers.emplaceBack("Connection", "close");
    return reply;
}

} // namespace

// An empty result can also stand for a header sent without a value; hasHeader tells the two apart.
QByteArray TestHttpRequest::header(const QByteArray &name) const
{
    const QByteArray *value = findHeader(headers, name);
    return value ? *value : QByteArray();
}

bool TestHttpRequest::hasHeader(const QByteArray &name) const
{
    return findHeader(headers, name) != nullptr;
}

QByteArray TestHttpRequest::path() const
{
    QByteArray result = target;
    const qsizetype schemeEnd = result.indexOf("://");
    if (schemeEnd > 0 && !result.startsWith('/')) {
        const qsizetype pathStart = result.indexOf('/', schemeEnd + 3);
        result = pathStart < 0 ? QByteArray("/") : result.mid(pathStart);
    }
    const qsizetype end = result.indexOf('?');
    if (end >= 0) result.truncate(end);
    const qsizetype fragment = result.indexOf('#');
    if (fragment >= 0) result.truncate(fragment);
    return result;
}

// A request waiting for its answer. A request the server could not make sense
// of is queued too, with its answer already decided, so that it still goes out
// after the answers to the requests before it.
struct TestHttpServer::Pending {
    TestHttpRequest request;
    // send holds the body back for HEAD but still announces its length.
    bool isHead = false;
    // The connection is closed once this request is answered.
    bool clientCloses = false;
    bool refused = false;
    TestHttpReply refusal;
};

// Owned by m_connections and also by the callbacks of delayed and dripping answers, so it can
// outlive its entry in the map. Such callbacks must look at closing and socket before they act.
struct TestHttpServer::Connection {
    int id = 0;
    // Becomes null by itself once the socket is deleted.
    QPointer<QTcpSocket> socket;
    // Bytes received but not parsed yet: part of a head, part of a body, or several pipelined
    // requests.
    QByteArray buffer;
    // The head of a request whose body is still coming in.
    bool inBody = false;
    // Body bytes still to come; meaningful only while inBody is set.
    qint64 bodyLeft = 0;
    // Limits a request to one "100 Continue", however many pieces its body arrives in.
    bool continueSent = false;
    Pending current;
    // Requests read in full, oldest first, not yet taken up for an answer.
    QList<Pending> queue;
    bool waiting = false;     // a delayed answer is on its timer
    bool stopReading = false; // nothing after a refused request is looked at
    bool closing = false;     // no more answers on this connection
};

TestHttpServer::TestHttpServer(QObject *parent, const QHostAddress &address)
    : QObject(parent), m_address(address), m_server(new QTcpServer(this))
{
    m_fallback = [](const TestHttpRequest &) {
        return withType("text/plain; charset=utf-8", "not found", 404, "Not Found");
    };
    connect(m_server, &QTcpServer::newConnection, this, &TestHttpServer::acceptConnections);
    // Checked before listen is called, so no port is ever opened on such an address. The object
    // stays usable, but port() is then 0.
    if (!address.isLoopback()) {
        qWarning("TestHttpServer: refusing to listen on non-loopback address %s",
                 qPrintable(address.toString()));
        return;
    }
    // Port 0 lets the system pick a free one, which port() reports afterwards.
    if (!m_server->listen(address, 0)) {
        qWarning("TestHttpServer: cannot listen on %s: %s", qPrintable(address.toString()),
                 qPrintable(m_server->errorString()));
    }
}

TestHttpServer::~TestHttpServer()
{
    // Tear the sockets down before the members they report into go away.
    for (auto &[id, connection] : m_connections) {
        // Callbacks may still share this state; the flag tells them to do nothing more.
        connection->closing = true;
        if (QTcpSocket *socket = connection->socket) {
            // Must come before abort(), which reports the disconnect at once: dropConnection would
            // then erase from the map this loop is walking.
            socket->disconnect(this);
            socket->abort();
            delete socket;
        }
    }
    m_connections.clear();
    m_server->close();
}

bool TestHttpServer::isListening() const
{
    return m_server->isListening();
}

quint16 TestHttpServer::port() const
{
    return m_server->serverPort();
}

QString TestHttpServer::host() const
{
    return m_address.toString();
}

QString TestHttpServer::url(const QString &path) const
{
    QString hostPart = host();
    if (m_address.protocol() == QAbstractSocket::IPv6Protocol) hostPart = QLatin1Char('[') + hostPart + QLatin1Char(']');
    QString result = QStringLiteral("http://%1:%2").arg(hostPart).arg(port());
    if (!path.startsWith(QLatin1Char('/'))) result += QLatin1Char('/');
    return result + path;
}

void TestHttpServer::route(const QByteArray &path, TestHttpReply reply)
{
    // The reply is copied for each request, but a gate in it is shared by all the copies, so
    // opening it once releases every request waiting on it.
    m_routes.insert(path, [reply = std::move(reply)](const TestHttpRequest &) { return reply; });
}

void TestHttpServer::route(const QByteArray &path, Handler handler)
{
    m_routes.insert(path, std::move(handler));
}

// An empty handler is allowed: replyFor then answers with its own 404.
void TestHttpServer::setFallback(Handler handler)
{
    m_fallback = std::move(handler);
}

TestHttpReply TestHttpServer::html(const QByteArray &body, int status, const QByteArray &reason)
{
    return withType("text/html; charset=utf-8", body, status, reason);
}

TestHttpReply TestHttpServer::withType(const QByteArray &contentType, const QByteArray &body, int status,
                                       const QByteArray &reason)
{
    TestHttpReply reply;
    reply.status = status;
    // "OK" is only the default here; with another status the usual phrase reads better.
    reply.reason = (reason == "OK" && status != 200) ? reasonPhrase(status) : reason;
    reply.headers.emplaceBack("Content-Type", contentType);
    reply.body = body;
    return reply;
}

// The body stays empty, so send adds "Content-Length: 0" and the client can go on using the
// connection.
TestHttpReply TestHttpServer::redirect(int status, const QByteArray &location)
{
    TestHttpReply reply;
    reply.status = status;
    reply.reason = reasonPhrase(status);
    reply.headers.emplaceBack("Location", location);
    return reply;
}

TestHttpReply TestHttpServer::redirectWithBody(int status, const QByteArray &location, qint64 size, bool chunked)
{
    TestHttpReply reply = redirect(status, location);
    // The limit is 16777216 bytes, itself included; up to there the body is really built and sent
    // whole.
    if (size <= (qint64{16} << 20)) {
        reply.body = QByteArray(size, 'r');
        reply.chunked = chunked;
        return reply;
    }
    // send adds no framing header to an endless body, so each branch below has to supply its own.
    reply.endlessBody = true;
    constexpr qsizetype unit = 64 * 1024;
    if (chunked) {
        reply.headers.emplaceBack("Transfer-Encoding", "chunked");
        // One complete chunk, "10000" being 65536 in hex. Repeating the whole unit therefore
        // yields valid chunks, and the closing "0" chunk never appears.
        reply.body = QByteArray::number(unit, 16) + "\r\n" + QByteArray(unit, 'r') + "\r\n";
    } else {
        reply.headers.emplaceBack("Content-Length", QByteArray::number(size));
        reply.body = QByteArray(unit, 'r');
    }
    return reply;
}

QByteArray TestHttpServer::reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 408: return "Request Timeout";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
    }
}

// The reference is to the live list, which grows as requests arrive and is emptied by
// clearRequests; copy it to keep a snapshot. Refused requests are not in it.
const QList<TestHttpRequest> &TestHttpServer::requests() const
{
    return m_requests;
}

QList<TestHttpRequest> TestHttpServer::requestsFor(const QByteArray &path) const
{
    QList<TestHttpRequest> result;
    for (const TestHttpRequest &request : m_requests) {
        // Compares the bare path: "/a?x=1" counts for "/a", while "/a/" does not.
        if (request.path() == path) result.append(request);
    }
    return result;
}

int TestHttpServer::connectionCount() const
{
    // Also the id given out last. It never goes down, so ids are not reused, and clearRequests
    // leaves it alone.
    return m_connectionCount;
}

bool TestHttpServer::isConnectionOpen(int connectionId) const
{
    // The entry goes when the socket reports its disconnect, so a connection that is still sending
    // its last bytes counts as open.
    return m_connections.contains(connectionId);
}

void TestHttpServer::clearRequests()
{
    m_requests.clear();
}

void TestHttpServer::acceptConnections()
{
    // One signal can stand for several waiting connections, so all of them are taken.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto connection = std::make_shared<Connection>();
        connection->id = ++m_connectionCount;
        connection->socket = socket;
        // The slots capture the id and look the connection up again, so a late signal for a
        // dropped connection finds nothing and does no harm.
        const int id = connection->id;
        m_connections[id] = connection;
        connect(socket, &QTcpSocket::readyRead, this, [this, id] { readFrom(id); });
        connect(socket, &QTcpSocket::disconnected, this, [this, id] { dropConnection(id); });
        // Bytes may have come in with the connection itself.
        if (socket->bytesAvailable() > 0) readFrom(id);
    }
}

void TestHttpServer::dropConnection(int connectionId)
{
    const auto it = m_connections.find(connectionId);
    // Already dropped; a repeated call has no effect.
    if (it == m_connections.end()) return;
    // Holding on to the state: this may run from inside a call working on it.
    const std::shared_ptr<Connection> connection = it->second;
    m_connections.erase(it);
    // Stops the loops in parse and answerQueued that may still be running on this state further up
    // the stack.
    connection->closing = true;
    connection->queue.clear();
    // Deleted later because this usually runs inside a signal of that very socket.
    if (connection->socket) connection->socket->deleteLater();
}

void TestHttpServer::readFrom(int connectionId)
{
    const auto it = m_connections.find(connectionId);
    if (it == m_connections.end()) return;
    const std::shared_ptr<Connection> connection = it->second;
    QTcpSocket *socket = connection->socket;
    if (!socket) return;
    // Read even when the bytes are then ignored, so they do not pile up in the socket.
    const QByteArray data = socket->readAll();
    if (connection->closing || connection->stopReading) return;
    connection->buffer.append(data);
    parse(connection);
    // Returns at once while an earlier answer is waiting; the callback of that answer takes the
    // queue up again.
    answerQueued(connection);
}

// Alternates between reading a head and reading a body until the buffer runs short. From "GET /a
// HTTP/1.1", a blank line and "GET /b HT" it queues the first request and keeps the last nine
// bytes until more arrive.
void TestHttpServer::parse(const std::shared_ptr<Connection> &connection)
{
    Connection &c = *connection;
    // Queues a ready answer instead of sending it, which keeps the order. After a malformed
    // request the start of the next one cannot be known, so the rest of the buffer is discarded
    // and the connection closes after the answer.
    auto refuse = [&c](int status, const QByteArray &body) {
        Pending pending;
        pending.refused = true;
        pending.clientCloses = true;
        pending.refusal = plainReply(status, body);
        c.queue.append(pending);
        c.stopReading = true;
        c.buffer.clear();
    };
    auto finish = [this, &c] {
        c.inBody = false;
        c.bodyLeft = 0;
        c.continueSent = false;
        m_requests.append(c.current.request);
        c.queue.append(c.current);
        // The copy is taken and the state reset before the signal goes out, so a slot that leads
        // back into this connection finds it ready for the next request.
        const TestHttpRequest request = c.current.request;
        c.current = Pending();
        emit requestReceived(request);
    };

    while (!c.stopReading && !c.closing) {
        if (c.inBody) {
            // With 10 bytes left and 4 buffered, 4 are taken and 6 are awaited. With 3 left and 10
            // buffered, the other 7 stay as the start of the next request.
            const qint64 take = qMin<qint64>(c.bodyLeft, c.buffer.size());
            c.current.request.body.append(c.buffer.left(take));
            c.buffer.remove(0, take);
            c.bodyLeft -= take;
            if (c.bodyLeft > 0) {
                // Sent only when no earlier answer is outstanding, since the client would
                // otherwise take it as belonging to that one.
                if (!c.continueSent && hasToken(c.current.request.header("Expect"), "100-continue")
                    && c.queue.isEmpty() && !c.waiting && c.socket) {
                    c.socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                    c.continueSent = true;
                }
                return;
            }
            finish();
            continue;
        }

        // Blank lines ahead of a request line are skipped.
        while (c.buffer.startsWith("\r\n") || c.buffer.startsWith('\n'))
            c.buffer.remove(0, c.buffer.startsWith('\n') ? 1 : 2);
        if (c.buffer.isEmpty()) return;

        // Cut the head into lines, up to the blank line that ends it.
        QList<QByteArray> lines;
        qsizetype pos = 0;
        qsizetype headEnd = -1;
        while (true) {
            const qsizetype newline = c.buffer.indexOf('\n', pos);
            if (newline < 0) break;
            QByteArray line = c.buffer.mid(pos, newline - pos);
            // A lone line feed ends a line just as CRLF does.
            if (line.endsWith('\r')) line.chop(1);
            pos = newline + 1;
            if (line.isEmpty()) {
                headEnd = pos;
                break;
            }
            lines.append(line);
        }
        // The head is incomplete: it stays in the buffer and is scanned again from its start when
        // more bytes come.
        if (headEnd < 0) {
            if (c.buffer.size() > kMaxHeadSize) refuse(400, "request head too large");
            return;
        }
        c.buffer.remove(0, headEnd);

        // takeFirst has a line to take, because blank lines ahead of the request were skipped
        // above.
        const QList<QByteArray> requestLine = lines.takeFirst().split(' ');
        // Exactly three parts are wanted, so a doubled space makes four and is refused. The
        // version must be "HTTP/1." plus one digit: "HTTP/2.0" and "HTTP/1.10" both fail.
        if (requestLine.size() != 3 || !isToken(requestLine[0]) || requestLine[1].isEmpty()
            || !requestLine[2].startsWith("HTTP/1.") || requestLine[2].size() != 8
            || !std::isdigit(static_cast<unsigned char>(requestLine[2].back()))) {
            refuse(400, "bad request");
            return;
        }
        Pending &pending = c.current;
        pending = Pending();
        pending.request.method = requestLine[0];
        pending.request.target = requestLine[1];
        pending.request.version = requestLine[2];
        pending.request.connectionId = c.id;
        pending.isHead = pending.request.method == "HEAD";

        bool bad = false;
        for (const QByteArray &line : std::as_const(lines)) {
            const qsizetype colon = line.indexOf(':');
            // A line without a colon, or starting with one, gives an empty name, and "Name : x" a
            // name ending in a space. Neither is a token, so the request is refused.
            const QByteArray name = colon > 0 ? line.left(colon) : QByteArray();
            if (!isToken(name)) { // also catches folded continuation lines
                bad = true;
                break;
            }
            // Only the first colon separates, so "Host: localhost:80" keeps its port.
            pending.request.headers.emplaceBack(name, line.mid(colon + 1).trimmed());
        }
        if (bad) {
            refuse(400, "bad request");
            return;
        }

        const QByteArray connectionHeader = pending.request.header("Connection");
        // The default depends on the version: HTTP/1.0 closes unless asked to keep alive, later
        // ones stay open unless asked to close.
        pending.clientCloses = pending.request.version == "HTTP/1.0" ? !hasToken(connectionHeader, "keep-alive")
                                                                     : hasToken(connectionHeader, "close");

        // Without decoding the body its end, and with it the start of the next request, could not
        // be found.
        if (pending.request.hasHeader("Transfer-Encoding")) {
            refuse(501, "request bodies are only read by Content-Length");
            return;
        }
        qint64 length = 0;
        bool lengthSeen = false;
        for (const auto &header : std::as_const(pending.request.headers)) {
            if (!sameName(header.first, "Content-Length")) continue;
            bool ok = !header.second.isEmpty();
            // Digits are checked by hand because toLongLong would also accept a sign, as in "+5".
            // A number too large for 64 bits passes here, but the conversion then clears ok.
            for (char ch : header.second) ok = ok && std::isdigit(static_cast<unsigned char>(ch));
            const qint64 value = ok ? header.second.toLongLong(&ok) : -1;
            // Repeated headers must agree: 5 and 5 is accepted, 5 and 6 is refused.
            if (!ok || (lengthSeen && value != length)) {
                bad = true;
                break;
            }
            length = value;
            lengthSeen = true;
        }
        if (bad) {
            refuse(400, "bad Content-Length");
            return;
        }
        // A request without a body takes this way too: the next turn of the loop takes 0 bytes and
        // calls finish, so all requests complete in one place.
        c.inBody = true;
        c.bodyLeft = length;
    }
}

TestHttpReply TestHttpServer::replyFor(const TestHttpRequest &request)
{
    // The path is looked up when the answer is due, not when the request arrives, so routes
    // changed while it waited in the queue apply. The handler is a copy and may replace its own
    // route while running.
    const Handler handler = m_routes.value(request.path(), m_fallback);
    if (handler) return handler(request);
    return withType("text/plain; charset=utf-8", "not found", 404, "Not Found");
}

// Sends answers until the queue is empty, one has to wait, or the connection closes. It can be
// called at any time, as it does nothing while an answer is pending.
void TestHttpServer::answerQueued(const std::shared_ptr<Connection> &connection)
{
    while (!connection->waiting && !connection->closing && !connection->queue.isEmpty()) {
        const Pending pending = connection->queue.takeFirst();
        const TestHttpReply reply = pending.refused ? pending.refusal : replyFor(pending.request);
        const bool held = reply.gate && !reply.gate->isOpen();
        if (held || reply.delayMs > 0) {
            connection->waiting = true;
            // Without the gate, which the waiting answer must not keep alive.
            TestHttpReply released = reply;
            released.gate.reset();
            // Capturing the shared pointer keeps the state valid even if the connection is dropped
            // before the wait ends.
            const auto resume = [this, connection, pending, reply = std::move(released)] {
                // Cleared before send, which may set it again for a reply that stalls or never
                // comes.
                connection->waiting = false;
                // The client may have gone away meanwhile.
                if (connection->closing || !connection->socket
                    || connection->socket->state() != QAbstractSocket::ConnectedState)
                    return;
                send(connection, pending, reply);
                answerQueued(connection);
            };
            // Single shot, so a gate opened a second time does not send the answer twice. With the
            // server as context, neither callback runs after the server is gone.
            if (held)
                connect(reply.gate.get(), &ReplyGate::opened, this, resume, Qt::SingleShotConnection);
            else
                QTimer::singleShot(reply.delayMs, this, resume);
            return;
        }
        send(connection, pending, reply);
    }
}

// The first case that applies decides: closing without a reply, never answering, raw bytes, then a
// formatted reply. Where the connection is to stay silent or busy, waiting is left set so that
// answerQueued stops.
void TestHttpServer::send(const std::shared_ptr<Connection> &connection, const Pending &pending,
                          const TestHttpReply &reply)
{
    QTcpSocket *socket = connection->socket;
    if (!socket) return;

    if (reply.closeWithoutReply) {
        closeConnection(connection);
        return;
    }
    if (reply.neverAnswer) {
        connection->waiting = true; // for good: later requests wait behind it
        return;
    }

    if (!reply.raw.isEmpty()) {
        socket->write(reply.raw);
        // A client that asked to close gets its way even when closeAfterRaw is false.
        if (reply.closeAfterRaw || pending.clientCloses) closeConnection(connection);
        return;
    }

    const bool cut = reply.closeAfterBodyBytes >= 0;
    const bool stall = reply.stallAfterBodyBytes >= 0;
    // A HEAD reply carries no body, so there is nothing to repeat.
    const bool endless = reply.endlessBody && !pending.isHead;
    const QByteArray *givenConnection = findHeader(reply.headers, "Connection");
    // Settled before the head is written, so that the Connection header added below matches what
    // happens afterwards. Without a length or chunks, closing is the only way to mark the end of
    // the body.
    const bool close = pending.clientCloses || cut || reply.noContentLength || endless
                       || (givenConnection && hasToken(*givenConnection, "close"));

    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
    for (const auto &header : reply.headers) out += header.first + ": " + header.second + "\r\n";
    // At most one framing header is added, and a Content-Length among the reply's own headers is
    // not doubled. A cut or stalled body still announces its full size: 10 bytes cut after 3 says
    // 10.
    if (reply.chunked && !endless)
        out += "Transfer-Encoding: chunked\r\n";
    else if (!reply.noContentLength && !endless && !findHeader(reply.headers, "Content-Length"))
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    if (!givenConnection) out += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    out += "\r\n";
    if (reply.drip != TestHttpReply::Drip::none) {
        // For HEAD a body drip has no bytes, so its first tick merely finishes the reply.
        const QByteArray body = pending.isHead ? QByteArray() : reply.body;
        switch (reply.drip) {
        case TestHttpReply::Drip::head:
            dripOut(connection, out + body, reply, false, close);
            break;
        case TestHttpReply::Drip::body:
            // Written before the timer starts, so the client has the complete head while the body
            // trickles in.
            socket->write(out);
            dripOut(connection, body, reply, false, close);
            break;
        case TestHttpReply::Drip::interimAnswers:
            dripOut(connection, "HTTP/1.1 103 Early Hints\r\nLink: </drip.css>; rel=preload\r\n\r\n", reply, true,
                    close);
            break;
        case TestHttpReply::Drip::none:
            break;
        }
        return;
    }
    if (!pending.isHead && !endless) {
        if (reply.chunked)
            out += inChunks(reply.body);
        else if (cut)
            out += reply.body.left(reply.closeAfterBodyBytes);
        else if (stall)
            out += reply.body.left(reply.stallAfterBodyBytes);
        else
            out += reply.body;
    }
    // This only fills the socket's buffer; the event loop does the sending.
    socket->write(out);
    if (endless) {
        connection->waiting = true; // the body never ends
        pumpEndlessBody(connection, reply.body.isEmpty() ? QByteArray(64 * 1024, 'x') : reply.body);
        return;
    }
    if (stall) {
        connection->waiting = true; // silent from here on
        return;
    }
    // Comes after the write, since closing still lets buffered bytes out.
    if (close) closeConnection(connection);
}

void TestHttpServer::pumpEndlessBody(const std::shared_ptr<Connection> &connection, const QByteArray &unit)
{
    QTcpSocket *socket = connection->socket;
    if (!socket) return;
    // Kept about a mebibyte ahead of the client: as fast as it reads, no faster.
    constexpr qint64 ahead = 1 << 20;
    // With units of 64 KiB about sixteen fill the margin. The state check also ends the loop,
    // because writes to a socket that is no longer connected add nothing.
    const auto topUp = [socket, unit] {
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < ahead)
            socket->write(unit);
    };
    // Each batch that leaves makes room for more. The socket is its own context, so the captured
    // pointer cannot outlive it.
    connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
    // The first fill sets things going; bytesWritten keeps them going from then on.
    topUp();
}

void TestHttpServer::dripOut(const std::shared_ptr<Connection> &connection, const QByteArray &bytes,
                             const TestHttpReply &reply, bool endless, bool closeAfter)
{
    QTcpSocket *socket = connection->socket;
    if (!socket) return;
    connection->waiting = true; // later answers wait until the drip is done
    // Goes with the socket: a client that leaves ends the drip.
    auto *timer = new QTimer(socket);
    // Qt's default coarse timers may shift ticks, which would blur intervals of a few
    // milliseconds.
    timer->setTimerType(Qt::PreciseTimer);
    // At least one byte a tick, or a finite drip would never reach its end.
    const qsizetype piece = qMax(1, reply.dripBytes);
    // Lives outside the callback so that the position carries over from tick to tick.
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, this, [this, connection, timer, bytes, piece, sent, endless, closeAfter] {
        QTcpSocket *socket = connection->socket;
        // Completion is noticed one tick after the last piece: 5 bytes in pieces of 2 go out as 2,
        // 2 and 1, and the fourth tick finishes.
        const bool done = !endless && *sent >= bytes.size();
        if (done || connection->closing || !socket || socket->state() != QAbstractSocket::ConnectedState) {
            timer->stop();
            timer->deleteLater();
            // If the client left or the connection is closing, the queue is not taken up again.
            if (!done || connection->closing) return;
            // Must be cleared first, or answerQueued would return without sending the next answer.
            connection->waiting = false;
            if (closeAfter) closeConnection(connection);
            else answerQueued(connection);
            return;
        }
        if (!endless) {
            socket->write(bytes.mid(*sent, piece));
            *sent += piece;
            return;
        }
        // Endless: a piece goes on past the end of the bytes into their start.
        QByteArray out;
        // With 10 bytes and pieces of 4, the third tick joins the last 2 bytes to the first 2. The
        // bytes must not be empty here, or the loop could not end; the one endless caller passes a
        // fixed text.
        while (out.size() < piece) {
            if (*sent >= bytes.size()) *sent = 0;
            const QByteArray part = bytes.mid(*sent, piece - out.size());
            out += part;
            *sent += part.size();
        }
        socket->write(out);
    });
    // An interval of 0 would fire on every pass of the event loop, so 1 ms is the least.
    timer->start(qMax(1, reply.dripEveryMs));
}

void TestHttpServer::closeConnection(const std::shared_ptr<Connection> &connection)
{
    // Set before disconnecting, which may lead straight into dropConnection. From here on readFrom
    // discards input, and requests still queued go unanswered.
    connection->closing = true;
    connection->queue.clear();
    // Sends what is still buffered first; may report the disconnect right away.
    if (QTcpSocket *socket = connection->socket) socket->disconnectFromHost();
}
