#include <sys/stat.h>
#include <unistd.h>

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

// The size of the file this process holds open in the folder without a name
// (Linux shows it as "folder/#123 (deleted)"), or -1 when there is none.
qint64 unnamedFileSizeIn(const QString &folder)
{
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString &descriptor : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QByteArray link = descriptors.filePath(descriptor).toLocal8Bit();
        char target[4096];
        const ssize_t length = ::readlink(link.constData(), target, sizeof target);
        if (length <= 0) continue;
        const QString file = QString::fromLocal8Bit(target, length);
        struct stat status {};
        if (file.startsWith(folder + "/#") && file.endsWith(" (deleted)") && ::stat(link.constData(), &status) == 0)
            return status.st_size;
    }
    return -1;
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
        request.saveBodyTo = FileTarget::at(target.toStdString());
        std::optional<HttpFailure> failure;
        bool done = false;
        watch(client.send(request), failure, done);

        // While the body stalls, what came of it is on disk in the target's
        // folder, in a file that has no name there.
        QTRY_COMPARE(unnamedFileSizeIn(folder.path()), qint64(600));
        QCOMPARE(entriesOf(folder.path()), QStringList{"a.png"});

        QTRY_VERIFY(done);
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpFailureKind::connectionError);
        QCOMPARE(entriesOf(folder.path()), QStringList{"a.png"});
        QCOMPARE(contentOf(target), QByteArray("the earlier file"));
    }

    void refusedBodyIsKeptOnlyUpToItsLimit()
    {
        QTemporaryDir folder;
        m_server.route("/missing.png", TestHttpServer::html(QByteArray(200 << 10, 'n'), 404));
        HttpClient client;
        client.setLimits(ShortLimits::values());
        HttpRequest request = get(m_server.url("/missing.png"));
        request.responseForm = ResponseForm::bytes;
        request.saveBodyTo = FileTarget::at(folder.filePath("missing.png").toStdString());
        request.followRedirects = false;
        const auto failure = failureOf<HttpFailure>(client.send(request));
        QVERIFY(failure);
        QVERIFY(failure->isRefusedStatus());
        QCOMPARE(failure->response()->statusCode, 404);
        QCOMPARE(failure->response()->data.get_binary().size(), size_t(64) << 10);
        QVERIFY(entriesOf(folder.path()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTransferLimits)
#include "test_transfer_limits.moc"
