#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "data/network/http/http_client.h"
#include "support/await_task.h"
#include "support/full_backlog_listener.h"
#include "support/short_limits.h"
#include "support/test_files.h"
#include "support/test_http_server.h"

// The client's own guards: no transfer waits for ever, and no body is held in
// memory beyond its limit. The guards are shortened here; the client's own
// are 30 s to connect, 60 s without a byte and 256 MiB for a page.
namespace {

enum class Fault { silentServer, stallMidBody, stallBeforeBody, connectionNeverMade, endlessPage, compressionBomb };

HttpRequest get(const QString &address)
{
    HttpRequest request;
    request.address = address.toStdString();
    return request;
}

// The body as sent with "Content-Encoding: deflate" (a zlib stream).
QByteArray deflated(const QByteArray &body)
{
    return qCompress(body, 9).mid(4); // without Qt's length prefix
}

// Notes how a request ends, without waiting for it.
QCoro::Task<> watch(QCoro::Task<HttpResponse> request, std::optional<HttpFailure> &failure, bool &done)
{
    try {
        co_await std::move(request);
    } catch (const HttpFailure &caught) {
        failure = caught;
    }
    done = true;
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TestTransferLimits : public QObject {
    Q_OBJECT

    TestHttpServer m_server;

private slots:
    void init() { QVERIFY(m_server.isListening()); }

    void guardsEndTheTransfer_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<HttpFailureKind>("kind");
        QTest::addColumn<QString>("message"); // %1: the server's host and port
        const QString stall = QStringLiteral("No answer from the server for 0.25 s");
        QTest::newRow("server accepts and never answers") << Fault::silentServer << HttpFailureKind::connectionError
                                                          << stall;
        QTest::newRow("headers, then silence") << Fault::stallBeforeBody << HttpFailureKind::connectionError << stall;
        QTest::newRow("body stops halfway") << Fault::stallMidBody << HttpFailureKind::connectionError << stall;
        QTest::newRow("connection never made") << Fault::connectionNeverMade << HttpFailureKind::connectionError
                                               << QStringLiteral("Could not connect to %1 within 0.3 s");
        QTest::newRow("endless page") << Fault::endlessPage << HttpFailureKind::badResponse
                                      << QStringLiteral("The page is larger than 1 MiB");
        QTest::newRow("compression bomb") << Fault::compressionBomb << HttpFailureKind::badResponse
                                          << QStringLiteral("The page is larger than 1 MiB");
    }

    void guardsEndTheTransfer()
    {
        QFETCH(Fault, fault);
        QFETCH(HttpFailureKind, kind);
        QFETCH(QString, message);

        FullBacklogListener full;
        QString address = m_server.url("/fault");
        QString server = m_server.host() + ":" + QString::number(m_server.port());
        TestHttpReply reply = TestHttpServer::html(QByteArray(100, 'x'));
        switch (fault) {
        case Fault::silentServer:
            reply.neverAnswer = true;
            break;
        case Fault::stallBeforeBody:
            reply.stallAfterBodyBytes = 0;
            break;
        case Fault::stallMidBody:
            reply.stallAfterBodyBytes = 40;
            break;
        case Fault::connectionNeverMade:
            QVERIFY(full.isReady());
            server = QStringLiteral("127.0.0.1:%1").arg(full.port());
            address = QStringLiteral("http://%1/fault").arg(server);
            break;
        case Fault::endlessPage:
            reply.endlessBody = true;
            break;
        case Fault::compressionBomb:
            // 64 KiB on the wire, 64 MiB once decoded.
            reply.body = deflated(QByteArray(64 << 20, '\0'));
            reply.headers.emplaceBack("Content-Encoding", "deflate");
            break;
        }
        m_server.route("/fault", reply);

        HttpClient client;
        client.setLimits(ShortLimits::values());
        const auto failure = failureOf<HttpFailure>(client.send(get(address)));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), kind);
        QCOMPARE(QString::fromStdString(failure->message()), QString(message).replace("%1", server));
        QCOMPARE(QString::fromStdString(failure->summary()), QString(message).replace("%1", server));

        // The client goes on serving.
        m_server.route("/after", TestHttpServer::html("fine"));
        QCOMPARE(ValueText::of(awaitTask(client.send(get(m_server.url("/after")))).data), std::string("fine"));
    }

    void pageUpToTheLimitIsKept()
    {
        m_server.route("/exact", TestHttpServer::html(QByteArray(1 << 20, 'a')));
        m_server.route("/over", TestHttpServer::html(QByteArray((1 << 20) + 1, 'a')));
        HttpClient client;
        client.setLimits(ShortLimits::values());
        QCOMPARE(awaitTask(client.send(get(m_server.url("/exact")))).data.get_ref<const std::string &>().size(),
                 size_t(1) << 20);
        const auto failure = failureOf<HttpFailure>(client.send(get(m_server.url("/over"))));
        QVERIFY(failure);
        QCOMPARE(failure->message(), std::string("The page is larger than 1 MiB"));
        // The answer is told as it came, without a body.
        QVERIFY(failure->response());
        QCOMPARE(failure->response()->statusCode, 200);
        QVERIFY(failure->response()->data.is_null());
    }

    void memoryThatCannotBeHadFailsTheRequest()
    {
        // A body announced at 1 PiB, beyond any address space, under a limit
        // that allows it: the memory for it cannot be had, which fails this
        // request and nothing else.
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer ends the process when operator new cannot allocate, instead of throwing "
              "std::bad_alloc");
#endif
        TestHttpReply huge = TestHttpServer::html("x");
        huge.headers.emplaceBack("Content-Length", QByteArray::number(Q_INT64_C(1) << 50));
        huge.stallAfterBodyBytes = 1;
        m_server.route("/huge", huge);
        HttpClient client;
        HttpLimits limits = ShortLimits::values();
        limits.maxBodyBytes = std::size_t(1) << 50;
        client.setLimits(limits);
        const auto failure = failureOf<HttpFailure>(client.send(get(m_server.url("/huge"))));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpFailureKind::badResponse);
        QCOMPARE(failure->message(), std::string("Not enough memory for the answer (0 bytes received)"));
        m_server.route("/after", TestHttpServer::html("fine"));
        QCOMPARE(ValueText::of(awaitTask(client.send(get(m_server.url("/after")))).data), std::string("fine"));
    }

    void acceptedBodyGoesToItsPartFileAsItArrives()
    {
        QTemporaryDir folder;
        const QString target = folder.filePath("a.png");
        writeFile(target, "the earlier file");
        TestHttpReply reply = TestHttpServer::withType("image/png", QByteArray(1000, 'p'));
        reply.stallAfterBodyBytes = 600;
        m_server.route("/a.png", reply);

        HttpClient client;
        client.setLimits(ShortLimits::values());
        HttpRequest request = get(m_server.url("/a.png"));
        request.responseForm = ResponseForm::bytes;
        request.saveBodyTo = target.toStdString();
        std::optional<HttpFailure> failure;
        bool done = false;
        watch(client.send(request), failure, done);

        // While the body stalls, what came of it is on disk beside the target.
        QTRY_COMPARE(entriesOf(folder.path()).size(), 2);
        QString part;
        for (const QString &name : entriesOf(folder.path()))
            if (name.endsWith(".part")) part = folder.filePath(name);
        QVERIFY(!part.isEmpty());
        QTRY_COMPARE(QFileInfo(part).size(), qint64(600));

        QTRY_VERIFY(done);
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpFailureKind::connectionError);
        QCOMPARE(entriesOf(folder.path()), QStringList{"a.png"});
        QCOMPARE(contentOf(target), QByteArray("the earlier file"));
    }

    void refusedBodyIsKeptOnlyUpToItsLimit_data()
    {
        QTest::addColumn<bool>("asset"); // bytes for a file, or a page in the plain form
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("bodySize");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<int>("kept");
        QTest::addColumn<qint64>("notKept"); // -1: not known
        const int cap = 64 << 10;
        QTest::newRow("asset") << true << QByteArray("text/html") << (200 << 10) << true << cap
                               << qint64((200 << 10) - cap);
        QTest::newRow("page") << false << QByteArray("text/html") << (200 << 10) << true << cap
                              << qint64((200 << 10) - cap);
        QTest::newRow("page without a length") << false << QByteArray("text/html") << (200 << 10) << false << cap
                                               << qint64(-1);
        QTest::newRow("JSON page stays text") << false << QByteArray("application/json") << (200 << 10) << true
                                              << cap << qint64((200 << 10) - cap);
        // The announced length is that of the encoded body, longer than what
        // is kept yet not the body's own.
        QTest::newRow("deflated page") << false << QByteArray("deflate") << (600 << 10) << true << cap << qint64(-1);
        QTest::newRow("page of exactly the limit is whole") << false << QByteArray("text/html") << cap << true << cap
                                                            << qint64(-1);
    }

    void refusedBodyIsKeptOnlyUpToItsLimit()
    {
        QFETCH(bool, asset);
        QFETCH(QByteArray, contentType);
        QFETCH(int, bodySize);
        QFETCH(bool, announced);
        QFETCH(int, kept);
        QFETCH(qint64, notKept);
        QTemporaryDir folder;
        // A JSON list, so that a cut one is seen to stay text, of numbers
        // that do not compress much.
        QByteArray body(bodySize, ',');
        quint32 seed = 1;
        for (qsizetype i = 1; i < body.size() - 1; i += 2) {
            seed = seed * 1103515245 + 12345;
            body[i] = char('1' + (seed >> 16) % 9);
        }
        body.front() = '[';
        body[body.size() - 2] = '1';
        body.back() = ']';
        const bool deflate = contentType == "deflate";
        TestHttpReply reply = TestHttpServer::withType(deflate ? "application/json" : contentType,
                                                       deflate ? deflated(body) : body, 404);
        if (deflate) {
            reply.headers.emplaceBack("Content-Encoding", "deflate");
            QVERIFY(deflated(body).size() > kept);
        }
        reply.noContentLength = !announced;
        m_server.route("/missing", reply);
        HttpClient client;
        client.setLimits(ShortLimits::values());
        HttpRequest request = get(m_server.url("/missing"));
        if (asset) {
            request.responseForm = ResponseForm::bytes;
            request.saveBodyTo = folder.filePath("missing.png").toStdString();
            request.followRedirects = false;
        }
        const auto failure = failureOf<HttpFailure>(client.send(request));
        QVERIFY(failure);
        QVERIFY(failure->isRefusedStatus());
        const HttpResponse &response = *failure->response();
        QCOMPARE(response.statusCode, 404);
        QVERIFY(asset ? response.data.is_binary() : response.data.is_string());
        const QByteArray data = asset ? QByteArray(reinterpret_cast<const char *>(response.data.get_binary().data()),
                                                   qsizetype(response.data.get_binary().size()))
                                      : QByteArray::fromStdString(response.data.get_ref<const std::string &>());
        QCOMPARE(data, body.left(kept));
        QCOMPARE(response.bodyCut, kept < bodySize);
        QCOMPARE(response.bytesNotKept.has_value(), notKept >= 0);
        if (notKept >= 0) QCOMPARE(qint64(*response.bytesNotKept), notKept);
        QVERIFY(entriesOf(folder.path()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTransferLimits)
#include "test_transfer_limits.moc"
