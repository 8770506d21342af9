/*
 * Sends requests to a local server that stalls, drips, inflates or never answers, and checks how
 * each transfer ends: the failure's kind and message, how much of the body is kept and whether a
 * file is left behind. A test sets up a reply for a path and sends through an HttpClient, in most
 * cases with shortened limits. It then waits for the result, or has watch() note the end in a
 * shared Outcome while it looks at the disk or cancels. The server is shared by all tests and its
 * request log runs on, so tests that count requests clear the log first or use a path of their
 * own.
 */
#include <memory>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "data/network/http/body_rules.h"
#include "data/network/http/cancellation.h"
#include "data/network/http/curl_multi.h"
#include "data/network/http/curl_transfer.h"
#include "data/network/http/http_client.h"
#include "platform/files/part_file.h"
#include "support/await_task.h"
#include "support/fault.h"
#include "support/full_backlog_listener.h"
#include "support/recording_interceptor.h"
#include "support/short_limits.h"
#include "support/test_files.h"
#include "support/test_http_server.h"

// The client's own guards: no transfer waits for ever, no server holds one
// by dripping its answer, no body is held in memory beyond its limit or
// inflated without bound, and a transfer can be stopped at once. The guards
// are shortened here; the client's own are 30 s to connect, 60 s without a
// byte, 1 KiB in every 60 s, 256 MiB for a page and 100-fold past 64 MiB.
namespace {

// Leaves everything but the address at its default, which makes it a page request; callers add a
// form, a file or a cancellation.
HttpRequest get(const QString &address)
{
    HttpRequest request;
    request.address = address.toStdString();
    return request;
}

// As the download run asks for an asset: its bytes, into a file, 2xx accepted.
HttpRequest asset(const QString &address, const QString &target)
{
    HttpRequest request = get(address);
    request.responseForm = ResponseForm::bytes;
    request.saveBodyTo = FileTarget::at(target.toStdString());
    request.followRedirects = false;
    return request;
}

// The body as sent with "Content-Encoding: deflate" (a zlib stream).
QByteArray deflated(const QByteArray &body)
{
    return qCompress(body, 9).mid(4); // without Qt's length prefix
}

// Bytes that no compressor shrinks much: of each byte only the low `bits` vary.
QByteArray noise(qsizetype size, int bits = 8)
{
    // The seed is fixed, so each run gets the same bytes and a failure can be repeated.
    QRandomGenerator random(7);
    QByteArray bytes(size, Qt::Uninitialized);
    // With 4 bits the letters run from 'a' to 'p', with 2 from 'a' to 'd'; 2 bits of information
    // in each 8 let a compressor reach about 4-fold. With 8 bits all 256 byte values occur, and
    // nothing is gained by compressing.
    for (char &byte : bytes) byte = static_cast<char>('a' + random.bounded(1 << bits));
    return bytes;
}

// A fixture of tests/fixtures.
QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(PELLMIRE_TEST_FIXTURES "/") + name);
    // A file that cannot be opened gives an empty array, so users of a fixture check for that
    // first.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// How a request ended, shared with the coroutine that notes it: the test may
// give up waiting and go before the request ends.
struct Outcome {
    // Of response and failure at most one is set, and neither before the request ends; read them
    // once done is true.
    std::optional<HttpResponse> response;
    std::optional<HttpFailure> failure;
    bool done = false;
};

// Both parameters are taken by value, so they live in the coroutine's frame across the wait.
// References could dangle as soon as watch() returns.
QCoro::Task<> note(QCoro::Task<HttpResponse> request, std::shared_ptr<Outcome> outcome)
{
    try {
        outcome->response = co_await std::move(request);
    } catch (const HttpFailure &caught) {
        // Other exceptions are not noted and leave done false, so a test waiting for the end then
        // times out.
        outcome->failure = caught;
    }
    // Set last, so that done means the result is in place.
    outcome->done = true;
}

// Notes how a request ends, without waiting for it.
std::shared_ptr<Outcome> watch(QCoro::Task<HttpResponse> request)
{
    auto outcome = std::make_shared<Outcome>();
    // A QCoro task starts when it is called and runs on when its handle is dropped, so the request
    // is under way on return and nobody has to keep the task.
    note(std::move(request), outcome);
    return outcome;
}

// Hidden files are included, so a temporary file under a dotted name would be noticed too. A file
// without a name in the folder is not listed; unnamedFileSizeIn() looks for that one.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// Routes and the request log of the server outlast a single test: a path set again by a later row
// replaces the reply, but the requests logged for it add up.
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
        // Two guards can end a silent connection and their messages tell them apart: this one when
        // no byte came for 0.25 s, the one below when some came but fewer than 1 KiB.
        const QString stall = QStringLiteral("No answer from the server for 0.25 s");
        QTest::newRow("server accepts and never answers") << Fault::neverAnswer << HttpFailureKind::connectionError
                                                          << stall;
        // Some bytes, far fewer than the floor, then silence: the window ends short.
        const QString trickle = QStringLiteral("The server sent less than 1 KiB in 0.25 s");
        QTest::newRow("headers, then silence") << Fault::stallBeforeBody << HttpFailureKind::connectionError
                                               << trickle;
        QTest::newRow("body stops halfway") << Fault::stallMidBody << HttpFailureKind::connectionError << trickle;
        // The 4 KiB at the start satisfy the floor of 1 KiB, so it is the silence after them that
        // ends the transfer.
        QTest::newRow("a good start, then silence") << Fault::stallAfterAGoodStart << HttpFailureKind::connectionError
                                                    << stall;
        QTest::newRow("connection never made") << Fault::connectionNeverMade << HttpFailureKind::connectionError
                                               << QStringLiteral("Could not connect to %1 within 0.3 s");
        QTest::newRow("endless page") << Fault::endlessPage << HttpFailureKind::bodyTooLarge
                                      << QStringLiteral("The page is larger than 1 MiB");
        QTest::newRow("compression bomb") << Fault::compressionBomb << HttpFailureKind::bodyTooLarge
                                          << QStringLiteral("The answer inflates more than 100-fold");
        // Random bytes inflate about 1-fold, so the ratio guard has no say and the size limit must
        // end it.
        QTest::newRow("large, barely compressed page") << Fault::barelyCompressedPage << HttpFailureKind::bodyTooLarge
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
        // The starting point for the faults: a complete answer of 100 bytes, which each case below
        // changes in one respect.
        TestHttpReply reply = TestHttpServer::html(QByteArray(100, 'x'));
        // Has no default, so a compiler that warns about unhandled enumerators points here when a
        // fault is added.
        switch (fault) {
        case Fault::neverAnswer:
            reply.neverAnswer = true;
            break;
        case Fault::stallBeforeBody:
            // Zero bytes of body: the headers go out and nothing follows. The next case stops
            // after 40 of the 100 bytes.
            reply.stallAfterBodyBytes = 0;
            break;
        case Fault::stallMidBody:
            reply.stallAfterBodyBytes = 40;
            break;
        case Fault::stallAfterAGoodStart:
            reply.body = QByteArray(8 << 10, 'x');
            reply.stallAfterBodyBytes = 4 << 10;
            break;
        case Fault::connectionNeverMade:
            // The listener has to be ready with its backlog full, or the connection would be made
            // and another guard would end the transfer.
            QVERIFY(full.isReady());
            server = QStringLiteral("127.0.0.1:%1").arg(full.port());
            // Leads away from the test server, so the route set after the switch is not used in
            // this case.
            address = QStringLiteral("http://%1/fault").arg(server);
            break;
        case Fault::endlessPage:
            reply.endlessBody = true;
            break;
        case Fault::compressionBomb:
            // 4 KiB on the wire, 4 MiB once decoded: past 100-fold long
            // before the page's 1 MiB.
            reply.body = deflated(QByteArray(4 << 20, '\0'));
            reply.headers.emplaceBack("Content-Encoding", "deflate");
            break;
        case Fault::barelyCompressedPage:
            // Twice the page limit once decoded, and about as much on the wire.
            reply.body = deflated(noise(2 << 20));
            reply.headers.emplaceBack("Content-Encoding", "deflate");
            break;
        case Fault::none:
        case Fault::closeMidBody:
        case Fault::closeWithoutAnswer:
            // Not tried here: these transfers end without a guard.
            QFAIL("a fault that no guard ends");
        }
        m_server.route("/fault", reply);

        HttpClient client;
        client.setLimits(ShortLimits::values());
        // Empty when the request succeeds, which the check below turns into a failed test.
        const auto failure = failureOf<HttpFailure>(client.send(get(address)));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), kind);
        // replace() changes the string in place, hence the copy; a message without %1 stays as it
        // is. The summary is expected to be the same text as the message.
        QCOMPARE(QString::fromStdString(failure->message()), QString(message).replace("%1", server));
        QCOMPARE(QString::fromStdString(failure->summary()), QString(message).replace("%1", server));

        // The client goes on serving.
        m_server.route("/after", TestHttpServer::html("fine"));
        QCOMPARE(ValueText::of(awaitTask(client.send(get(m_server.url("/after")))).data), std::string("fine"));
    }

    // Pins the limit to the byte: a page of 1048576 bytes is kept, one of 1048577 is refused.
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
        // Not even the part that fitted is handed out, so nobody can take a piece of the page for
        // the whole.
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
        // 1 << 50 is 1125899906842624 bytes. One byte of body is sent, then the server stalls.
        huge.headers.emplaceBack("Content-Length", QByteArray::number(Q_INT64_C(1) << 50));
        huge.stallAfterBodyBytes = 1;
        m_server.route("/huge", huge);
        HttpClient client;
        HttpLimits limits = ShortLimits::values();
        // As large as the announced length, and a body of exactly the limit is allowed, so the
        // size guard lets it pass and the allocation is what fails.
        limits.maxBodyBytes = std::size_t(1) << 50;
        client.setLimits(limits);
        const auto failure = failureOf<HttpFailure>(client.send(get(m_server.url("/huge"))));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpFailureKind::outOfMemory);
        // Zero bytes received, though the server sends one: the memory is asked for on the
        // strength of the announced length, before any of the body is taken in.
        QCOMPARE(failure->message(), std::string("Not enough memory for the answer (0 bytes received)"));
        m_server.route("/after", TestHttpServer::html("fine"));
        QCOMPARE(ValueText::of(awaitTask(client.send(get(m_server.url("/after")))).data), std::string("fine"));
    }

    void acceptedBodyGoesToItsPartFileAsItArrives()
    {
        QTemporaryDir folder;
        const QString target = folder.filePath("a.png");
        // Stands in the target's place from the start, to show that a transfer that fails leaves
        // it alone.
        writeFile(target, "the earlier file");
        TestHttpReply reply = TestHttpServer::withType("image/png", QByteArray(1000, 'p'));
        reply.stallAfterBodyBytes = 600;
        m_server.route("/a.png", reply);

        HttpClient client;
        client.setLimits(ShortLimits::values());
        HttpRequest request = get(m_server.url("/a.png"));
        request.responseForm = ResponseForm::bytes;
        request.saveBodyTo = FileTarget::at(target.toStdString());
        // Not awaited here, because the checks that follow look at the folder while the transfer
        // is still running.
        const auto outcome = watch(client.send(request));

        // While the body stalls, what came of it is on disk in the target's
        // folder, in a file that has no name there.
        QTRY_COMPARE(unnamedFileSizeIn(folder.path()), qint64(600));
        QCOMPARE(entriesOf(folder.path()), QStringList{"a.png"});

        // The stall guard, shortened to 0.25 s, ends the transfer; the folder must then look as it
        // did before it began.
        QTRY_VERIFY(outcome->done);
        QVERIFY(outcome->failure);
        QCOMPARE(outcome->failure->kind(), HttpFailureKind::connectionError);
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
        // 65536 bytes. Of a refused body of 200 KiB, 204800 bytes, the remaining 139264 are
        // reported as not kept.
        const int cap = 64 << 10;
        QTest::newRow("asset") << true << QByteArray("text/html") << (200 << 10) << true << cap
                               << qint64((200 << 10) - cap);
        QTest::newRow("page") << false << QByteArray("text/html") << (200 << 10) << true << cap
                              << qint64((200 << 10) - cap);
        // With no length announced, the client cannot tell how much it left behind and must say so
        // rather than guess.
        QTest::newRow("page without a length") << false << QByteArray("text/html") << (200 << 10) << false << cap
                                               << qint64(-1);
        QTest::newRow("JSON page stays text") << false << QByteArray("application/json") << (200 << 10) << true
                                              << cap << qint64((200 << 10) - cap);
        // The announced length is that of the encoded body, longer than what
        // is kept yet not the body's own.
        QTest::newRow("deflated page") << false << QByteArray("deflate") << (600 << 10) << true << cap << qint64(-1);
        // The boundary: a body of exactly the cap counts as complete, neither cut nor with a
        // number of missing bytes.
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
        // Digits go to the odd places and the commas stay at the even ones, giving "[9," and so
        // on.
        for (qsizetype i = 1; i < body.size() - 1; i += 2) {
            // Unsigned arithmetic wraps around, so the sequence is the same everywhere. The first
            // step gives 1103527590; shifted by 16 that is 16838, which leaves 8 when divided by
            // 9, so the first digit is '9'.
            seed = seed * 1103515245 + 12345;
            body[i] = char('1' + (seed >> 16) % 9);
        }
        body.front() = '[';
        // The sizes used are all even, so this place still holds a comma. A digit here keeps the
        // list from ending in ",]", which would not be JSON.
        body[body.size() - 2] = '1';
        body.back() = ']';
        // The word stands for an encoding in this one row; the body is then sent as JSON,
        // compressed.
        const bool deflate = contentType == "deflate";
        TestHttpReply reply = TestHttpServer::withType(deflate ? "application/json" : contentType,
                                                       deflate ? deflated(body) : body, 404);
        if (deflate) {
            reply.headers.emplaceBack("Content-Encoding", "deflate");
            // The encoded body must itself be longer than what is kept. Only then could its length
            // be mistaken for the body's and a wrong number of missing bytes be worked out.
            QVERIFY(deflated(body).size() > kept);
        }
        reply.noContentLength = !announced;
        m_server.route("/missing", reply);
        HttpClient client;
        client.setLimits(ShortLimits::values());
        HttpRequest request = get(m_server.url("/missing"));
        // The flag hides the function asset() inside this test, so the request is put together by
        // hand.
        if (asset) {
            request.responseForm = ResponseForm::bytes;
            request.saveBodyTo = FileTarget::at(folder.filePath("missing.png").toStdString());
            request.followRedirects = false;
        }
        // A 404 is a failure, but it carries the answer along. The body is in memory even for a
        // request that names a file.
        const auto failure = failureOf<HttpFailure>(client.send(request));
        QVERIFY(failure);
        QVERIFY(failure->isRefusedStatus());
        const HttpResponse &response = *failure->response();
        QCOMPARE(response.statusCode, 404);
        // The form of the request decides the type of the data, not the content type: binary for
        // bytes, text for a page, JSON pages included.
        QVERIFY(asset ? response.data.is_binary() : response.data.is_string());
        const QByteArray data = asset ? QByteArray(reinterpret_cast<const char *>(response.data.get_binary().data()),
                                                   qsizetype(response.data.get_binary().size()))
                                      : QByteArray::fromStdString(response.data.get_ref<const std::string &>());
        // Compared with the start of the plain body, so for the deflated row the cap counts
        // decoded bytes.
        QCOMPARE(data, body.left(kept));
        QCOMPARE(response.bodyCut, kept < bodySize);
        QCOMPARE(response.bytesNotKept.has_value(), notKept >= 0);
        // Read only when present, since the rows with -1 expect no number at all.
        if (notKept >= 0) QCOMPARE(qint64(*response.bytesNotKept), notKept);
        QVERIFY(entriesOf(folder.path()).isEmpty());
    }

    void dripsFailTheTransfer_data()
    {
        QTest::addColumn<TestHttpReply::Drip>("drip");
        QTest::addColumn<bool>("isAsset");
        // Six rows: three ways to drip, each for a page in memory and for an asset bound for a
        // file.
        for (const bool isAsset : {false, true}) {
            const char *what = isAsset ? "asset" : "page";
            QTest::addRow("%s: header block drips", what) << TestHttpReply::Drip::head << isAsset;
            QTest::addRow("%s: body drips", what) << TestHttpReply::Drip::body << isAsset;
            QTest::addRow("%s: endless 103 answers", what) << TestHttpReply::Drip::interimAnswers << isAsset;
        }
    }

    void dripsFailTheTransfer()
    {
        QFETCH(TestHttpReply::Drip, drip);
        QFETCH(bool, isAsset);

        // A byte every 5 ms: some 50 in each 0.25 s, far fewer than 1 KiB, yet
        // every header line complete well within 0.25 s.
        TestHttpReply reply;
        // Makes a header block of about 1180 bytes for these lines alone, some 6 s at 5 ms a byte,
        // so the transfer has to end inside the headers when they drip.
        for (int line = 0; line < 80; ++line)
            reply.headers.emplaceBack("X-Drip-" + QByteArray::number(line), QByteArray::number(line));
        // At 5 ms a byte this body would take 20 s to arrive. Without a floor the request would
        // succeed in the end, since no pause is long enough to count as silence.
        reply.body = QByteArray(4000, 'd');
        reply.drip = drip;
        reply.dripEveryMs = 5;
        m_server.route("/drip", reply);

        QTemporaryDir folder;
        HttpClient client;
        client.setLimits(ShortLimits::values());
        const HttpRequest request =
            isAsset ? asset(m_server.url("/drip"), folder.filePath("drip.png")) : get(m_server.url("/drip"));
        QElapsedTimer clock;
        clock.start();
        const auto failure = failureOf<HttpFailure>(client.send(request));
        // The time is logged and not compared, because a busy machine could stretch it.
        qInfo("failed after %lld ms", static_cast<long long>(clock.elapsed()));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpFailureKind::connectionError);
        QCOMPARE(failure->message(), std::string("The server sent less than 1 KiB in 0.25 s"));
        QVERIFY(entriesOf(folder.path()).isEmpty());
    }

    void steadyAnswerMeetsTheFloor_data()
    {
        QTest::addColumn<bool>("isAsset");
        QTest::newRow("page") << false;
        QTest::newRow("asset") << true;
    }

    void steadyAnswerMeetsTheFloor()
    {
        // 2 KiB every 40 ms: slow enough to span several windows of 0.25 s,
        // with far more than 1 KiB in each.
        QFETCH(bool, isAsset);
        // 24 portions of 2 KiB at 40 ms each take about 0.96 s, nearly four windows, with some 12
        // KiB in each.
        const QByteArray body = noise(48 << 10, 4);
        TestHttpReply reply = TestHttpServer::withType("image/png", body);
        reply.drip = TestHttpReply::Drip::body;
        reply.dripEveryMs = 40;
        reply.dripBytes = 2 << 10;
        m_server.route("/steady.png", reply);

        QTemporaryDir folder;
        const QString target = folder.filePath("steady.png");
        HttpClient client;
        client.setLimits(ShortLimits::values());
        HttpRequest request = isAsset ? asset(m_server.url("/steady.png"), target) : get(m_server.url("/steady.png"));
        // Asks for bytes in the page row too, so that its body can be compared as binary data.
        request.responseForm = ResponseForm::bytes;
        QElapsedTimer clock;
        clock.start();
        HttpResponse response = awaitTask(client.send(request));
        // Guards the premise: an answer that fitted into one window would not test the floor from
        // one window to the next.
        QVERIFY2(clock.elapsed() > 250, "the answer spans more than one window");
        if (isAsset) {
            QVERIFY(response.storedBody); // already in place
            QCOMPARE(contentOf(target), body);
        } else {
            const auto &bytes = response.data.get_binary();
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())), body);
        }
    }

    void inflatingAssetIsNotStored_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("chunked");
        // 8 MiB of zeros each (tests/fixtures/README.md says how they were made).
        QTest::newRow("gzip") << QByteArray("gzip") << fixture("zeros-8MiB.gz") << false;
        QTest::newRow("brotli") << QByteArray("br") << fixture("zeros-8MiB.br") << false;
        QTest::newRow("zstd") << QByteArray("zstd") << fixture("zeros-8MiB.zst") << false;
        // Deflate shrinks zeros about 1000-fold, so these 8 MiB travel as some 8 KiB, far beyond
        // the ratio allowed.
        QTest::newRow("deflate") << QByteArray("deflate") << deflated(QByteArray(8 << 20, '\0')) << false;
        // In chunks, a read's worth of body is allowed for on top of what
        // came while the body arrives: past 100-fold of 256 KiB and the
        // 32 KiB that come.
        QTest::newRow("deflate, in chunks") << QByteArray("deflate") << deflated(QByteArray(32 << 20, '\0')) << true;
        // Within that allowance, the body is judged once it has all come.
        QTest::newRow("deflate, in chunks, within one read")
            << QByteArray("deflate") << deflated(QByteArray(2 << 20, '\0')) << true;
    }

    void inflatingAssetIsNotStored()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, body);
        QFETCH(bool, chunked);
        // A fixture that could not be read is caught here and not mistaken for a client that
        // accepts the body.
        QVERIFY(!body.isEmpty());
        TestHttpReply reply = TestHttpServer::withType("image/png", body);
        reply.headers.emplaceBack("Content-Encoding", encoding);
        reply.chunked = chunked;
        m_server.route("/bomb.png", reply);

        QTemporaryDir folder;
        HttpClient client;
        client.setLimits(ShortLimits::values());
        const auto failure =
            failureOf<HttpFailure>(client.send(asset(m_server.url("/bomb.png"), folder.filePath("bomb.png"))));
        // The encodings this libcurl decodes are the ones it offers.
        const QList<QByteArray> offered = m_server.requestsFor("/bomb.png").last().header("Accept-Encoding").split(',');
        // The list can be read only from a request the server has received, so the transfer runs
        // first and its result is judged afterwards. Tokens are trimmed because splitting
        // "deflate, gzip" at the comma leaves a space. The skip comes before the checks, as an
        // encoding that is not decoded does not inflate.
        if (!std::any_of(offered.begin(), offered.end(), [&](const QByteArray &token) { return token.trimmed() == encoding; }))
            QSKIP(qPrintable("this libcurl does not decode " + encoding));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpFailureKind::bodyTooLarge);
        QCOMPARE(failure->message(), std::string("The answer inflates more than 100-fold"));
        QVERIFY(failure->response());
        QCOMPARE(failure->response()->statusCode, 200);
        // The status is reported but no file is: what was written before the ratio was passed must
        // not end up in the folder.
        QVERIFY(!failure->response()->storedBody);
        QVERIFY(entriesOf(folder.path()).isEmpty());
    }

    void compressedAssetBelowTheRatioIsKept_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("with a length") << false;
        QTest::newRow("in chunks") << true;
    }

    void compressedAssetBelowTheRatioIsKept()
    {
        // 1 MiB, far past the shortened floor of 256 KiB, at some 4-fold.
        QFETCH(bool, chunked);
        // Four different letters, so about 256 KiB travel for the 1 MiB.
        const QByteArray body = noise(1 << 20, 2);
        TestHttpReply reply = TestHttpServer::withType("image/png", deflated(body));
        reply.headers.emplaceBack("Content-Encoding", "deflate");
        reply.chunked = chunked;
        m_server.route("/packed.png", reply);

        QTemporaryDir folder;
        const QString target = folder.filePath("packed.png");
        HttpClient client;
        client.setLimits(ShortLimits::values());
        HttpResponse response = awaitTask(client.send(asset(m_server.url("/packed.png"), target)));
        QVERIFY(response.storedBody); // already in place
        // The file holds the decoded body, not the bytes that travelled.
        QCOMPARE(contentOf(target), body);
    }

    void cancelStopsTheTransferAtOnce_data()
    {
        QTest::addColumn<bool>("isAsset");
        QTest::addColumn<int>("bytesBeforeStall"); // -1: the server never answers
        QTest::newRow("page, never answered") << false << -1;
        QTest::newRow("page, mid-body") << false << 600;
        QTest::newRow("asset, mid-body") << true << 600;
    }

    void cancelStopsTheTransferAtOnce()
    {
        QFETCH(bool, isAsset);
        QFETCH(int, bytesBeforeStall);
        TestHttpReply reply = TestHttpServer::withType("image/png", QByteArray(1000, 'p'));
        reply.neverAnswer = bytesBeforeStall < 0;
        reply.stallAfterBodyBytes = bytesBeforeStall;
        m_server.route("/slow.png", reply);
        // All rows use the same path on the same server; a request left from the row before would
        // satisfy the wait for this one's.
        m_server.clearRequests();

        // The client's own guards: only the cancellation can end this soon.
        QTemporaryDir folder;
        HttpClient client;
        std::vector<std::string> events;
        // The interceptor notes its calls in `events`, which therefore has to live as long as the
        // client may call it.
        auto recorder = std::make_shared<RecordingInterceptor>("log", events);
        client.interceptors().push_back(recorder);
        HttpRequest request =
            isAsset ? asset(m_server.url("/slow.png"), folder.filePath("slow.png")) : get(m_server.url("/slow.png"));
        // Set before sending, so the request takes it along; the test cancels later through its
        // own copy of the request.
        request.cancellation = Cancellation::make();
        const auto outcome = watch(client.send(request));

        // Waits until the server has the request, so that the cancellation meets a transfer in
        // progress and not one still to be started.
        QTRY_COMPARE(m_server.requestsFor("/slow.png").size(), 1);
        const int connection = m_server.requestsFor("/slow.png").first().connectionId;
        if (isAsset) QTRY_VERIFY(unnamedFileSizeIn(folder.path()) > 0); // the part file, filling

        request.cancellation->cancel();
        // No event loop turn lies between the two lines. Resuming inside cancel() would run the
        // waiting code in the middle of its caller's.
        QVERIFY2(!outcome->done, "resumed from the event loop, not from within cancel()");
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 5000);
        QVERIFY(outcome->failure);
        QCOMPARE(outcome->failure->kind(), HttpFailureKind::cancelled);
        QCOMPARE(outcome->failure->message(), std::string("The transfer was stopped"));
        QCOMPARE(httpFailureKindName(outcome->failure->kind()), std::string_view("cancelled"));
        // An interceptor sees a cancelled request as one that failed: the request, then one error,
        // and no response.
        QCOMPARE(events, (std::vector<std::string>{"log:request", "log:error"}));
        QCOMPARE(recorder->lastFailureKind, HttpFailureKind::cancelled);
        QVERIFY(entriesOf(folder.path()).isEmpty());
        // -1 where the part file gave a size before: the unnamed file has gone as well, which the
        // list of names could not show.
        QCOMPARE(unnamedFileSizeIn(folder.path()), qint64(-1));
        // The rest of the answer is still due on this connection, so it has to be closed and not
        // kept for another request.
        QTRY_VERIFY(!m_server.isConnectionOpen(connection));
    }

    void everyTransferStopsAtOnce_data()
    {
        QTest::addColumn<bool>("byCancelAll"); // else by one cancellation both requests carry
        QTest::newRow("the client's cancelAll") << true;
        QTest::newRow("a shared cancellation") << false;
    }

    // One page that gets no answer and one asset stalled in its body are stopped by a single call,
    // either on the client or on a cancellation that both carry.
    void everyTransferStopsAtOnce()
    {
        QFETCH(bool, byCancelAll);
        TestHttpReply silent = TestHttpServer::html("never");
        silent.neverAnswer = true;
        m_server.route("/silent", silent);
        TestHttpReply stalled = TestHttpServer::withType("image/png", QByteArray(1000, 'p'));
        stalled.stallAfterBodyBytes = 600;
        m_server.route("/stalled.png", stalled);
        m_server.clearRequests();

        QTemporaryDir folder;
        HttpClient client;
        // Null for cancelAll(): the requests then carry no cancellation, so the client has to find
        // its transfers by itself.
        const auto cancellation = byCancelAll ? nullptr : Cancellation::make();
        HttpRequest pageRequest = get(m_server.url("/silent"));
        HttpRequest assetRequest = asset(m_server.url("/stalled.png"), folder.filePath("stalled.png"));
        pageRequest.cancellation = assetRequest.cancellation = cancellation;
        const auto page = watch(client.send(pageRequest));
        const auto image = watch(client.send(assetRequest));
        // Both transfers must be in progress, the asset's with bytes on disk, or stopping them
        // would show little.
        QTRY_COMPARE(m_server.requests().size(), 2);
        QTRY_VERIFY(unnamedFileSizeIn(folder.path()) > 0);

        if (byCancelAll) client.cancelAll();
        else cancellation->cancel();
        QVERIFY(!page->done && !image->done);
        QTRY_VERIFY_WITH_TIMEOUT(page->done && image->done, 5000);
        for (const auto &outcome : {page, image}) {
            QVERIFY(outcome->failure);
            QCOMPARE(outcome->failure->kind(), HttpFailureKind::cancelled);
        }
        QVERIFY(entriesOf(folder.path()).isEmpty());
        QCOMPARE(unnamedFileSizeIn(folder.path()), qint64(-1));

        // The client goes on serving.
        m_server.route("/after", TestHttpServer::html("fine"));
        QCOMPARE(ValueText::of(awaitTask(client.send(get(m_server.url("/after")))).data), std::string("fine"));
    }

    void cancellingOutsideATransferIsHarmless()
    {
        m_server.route("/done", TestHttpServer::html("done"));
        m_server.clearRequests();
        HttpClient client;
        HttpRequest request = get(m_server.url("/done"));
        request.cancellation = Cancellation::make();

        // After completion: nothing left to stop.
        QCOMPARE(ValueText::of(awaitTask(client.send(request)).data), std::string("done"));
        // Twice in a row and after the end of the request: neither call has anything to stop, and
        // the cancellation just stays cancelled.
        request.cancellation->cancel();
        request.cancellation->cancel();
        client.cancelAll();
        QVERIFY(request.cancellation->isCancelled());

        // Already cancelled: the request fails without a transfer.
        const auto failure = failureOf<HttpFailure>(client.send(request));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpFailureKind::cancelled);
        // Still the one request from before, so the second send failed without reaching the
        // server.
        QCOMPARE(m_server.requestsFor("/done").size(), 1);
    }

    // Works below HttpClient, on CurlMulti and CurlTransfer themselves, since only there can a
    // transfer be destroyed between its stop and the completion that the stop has queued.
    void stoppedTransferMayGoBeforeItsCompletion()
    {
        TestHttpReply silent = TestHttpServer::html("never");
        silent.neverAnswer = true;
        m_server.route("/silent", silent);
        m_server.route("/after", TestHttpServer::html("fine"));
        m_server.clearRequests();

        BodyRules rules;
        rules.memoryLimit = 1 << 10;
        CurlMulti multi;
        // On the heap, so that the test can choose the moment of its destruction.
        auto stopped = std::make_unique<CurlTransfer>(m_server.url("/silent").toStdString(),
                                                      std::vector<std::string>{}, rules, HttpLimits());
        multi.start(*stopped);
        QTRY_COMPARE(m_server.requestsFor("/silent").size(), 1);
        multi.stop(*stopped);
        multi.stop(*stopped); // once is enough
        stopped.reset();      // before its queued completion

        // The wait for this second transfer turns the event loop, which is when the queued
        // completion of the first one comes up. It must not touch the destroyed transfer, and the
        // new one must still run to its end.
        CurlTransfer after(m_server.url("/after").toStdString(), {}, rules, HttpLimits());
        multi.start(after);
        // Polls the awaitable directly, so the test needs no coroutine to learn that the transfer
        // has finished.
        QTRY_VERIFY(after.finished().await_ready());
        QCOMPARE(after.result(), CURLE_OK);
        QCOMPARE(after.takeBody(), std::string("fine"));
    }
};

// Runs on a QCoreApplication: the transfers need an event loop but no display.
QTEST_GUILESS_MAIN(TestTransferLimits)
#include "test_transfer_limits.moc"
