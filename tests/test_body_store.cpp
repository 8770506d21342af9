/*
 * Tests how BodyStore directs the bytes of a response body and when it tells the transfer to stop.
 * Each test builds BodyRules, passes the status and headers to decide(), feeds pieces to take()
 * and then looks at where the bytes went: memory, a sink or a part file. The order matters, as the
 * destination and the limit follow from the answer given to decide(). No network is involved; the
 * pieces are plain strings.
 */
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <QTemporaryDir>
#include <QTest>

#include "data/network/http/body_sink.h"
#include "data/network/http/body_store.h"
#include "platform/files/part_file.h"
#include "support/test_files.h"

namespace {

// Keeps what it is handed, or fails as it is told to.
class KeptSink : public BodySink {
public:
    enum class Failure { none, memory, other };

    std::string contentType;
    std::string kept;
    Failure failure = Failure::none;

    void begin(std::string_view type) override { contentType = type; }
    // The failure is thrown before anything is kept, so a failed piece leaves no part of itself
    // behind.
    void take(std::string_view piece) override
    {
        if (failure == Failure::memory) throw std::bad_alloc();
        if (failure == Failure::other) throw std::runtime_error("the sink is closed");
        kept += piece;
    }
};

// Only status 200 is accepted, so any other status falls under refusedLimit, which is small enough
// here to be reached by a short text.
BodyRules acceptingUpTo(std::size_t memoryLimit, std::size_t refusedLimit = 4)
{
    BodyRules rules;
    rules.memoryLimit = memoryLimit;
    rules.refusedLimit = refusedLimit;
    rules.accepts = [](int status) { return status == 200; };
    return rules;
}

BodyStore::Answer answer(int status, std::optional<std::uint64_t> announcedLength = std::nullopt)
{
    BodyStore::Answer made;
    made.status = status;
    made.announcedLength = announcedLength;
    made.contentType = "text/html";
    return made;
}

} // namespace

// Where a transfer's body goes, and where it stops, apart from any transfer.
class TestBodyStore : public QObject {
    Q_OBJECT

private slots:
    void acceptedBodyIsHeldUpToItsLimit()
    {
        BodyStore store(acceptingUpTo(8));
        QVERIFY(!store.isDecided());
        // The announced 12 bytes already exceed the limit of 8, yet the body is still taken up to
        // the limit.
        store.decide(answer(200, 12));
        QVERIFY(store.isDecided());
        QCOMPARE(store.take("abcde"), TransferStop::none);
        // 5 + 5 bytes would pass the limit of 8, so "fgh" is kept and the rest dropped before the
        // stop is reported.
        QCOMPARE(store.take("fghij"), TransferStop::bodyTooLarge);
        QCOMPARE(store.size(), std::size_t(8));
        QCOMPARE(store.takeBody(), std::string("abcdefgh"));
    }

    void refusedBodyIsCutAtItsOwnLimit()
    {
        BodyStore store(acceptingUpTo(1 << 10, 4));
        store.decide(answer(404));
        // Exactly 4 bytes fill the limit without a stop; only the next piece is cut.
        QCOMPARE(store.take("Not "), TransferStop::none);
        QCOMPARE(store.take("Found"), TransferStop::bodyCut);
        QCOMPARE(store.size(), std::size_t(4));
        QCOMPARE(store.takeBody(), std::string("Not "));
    }

    void acceptedBodyGoesToTheSink()
    {
        auto sink = std::make_shared<KeptSink>();
        BodyRules rules = acceptingUpTo(6);
        rules.sink = sink;
        BodyStore store(std::move(rules));
        store.decide(answer(200));
        QCOMPARE(sink->contentType, std::string("text/html"));
        QCOMPARE(store.take("abc"), TransferStop::none);
        QCOMPARE(store.take("def"), TransferStop::none);
        // memoryLimit bounds a body sent to a sink too: 6 bytes pass and the seventh stops the
        // transfer.
        QCOMPARE(store.take("g"), TransferStop::bodyTooLarge);
        QCOMPARE(sink->kept, std::string("abcdef"));
        // The bytes were handed on, so the store has no copy of its own to give.
        QCOMPARE(store.takeBody(), std::string());
    }

    void failingSinkEndsTheBody()
    {
        auto sink = std::make_shared<KeptSink>();
        BodyRules rules = acceptingUpTo(1 << 10);
        rules.sink = sink;
        BodyStore store(std::move(rules));
        store.decide(answer(200));
        sink->failure = KeptSink::Failure::memory;
        // Exceptions from the sink do not leave take(): bad_alloc becomes outOfMemory, another one
        // becomes fileFailed with its text in failure().
        QCOMPARE(store.take("abc"), TransferStop::outOfMemory);
        sink->failure = KeptSink::Failure::other;
        QCOMPARE(store.take("abc"), TransferStop::fileFailed);
        QCOMPARE(store.failure(), std::string("the sink is closed"));
        QCOMPARE(store.size(), std::size_t(0));
    }

    void acceptedBodyGoesToAPartFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("logo.png"));
        // Far below the 21 bytes sent, to show that this limit does not hold for a body written to
        // a file.
        BodyRules rules = acceptingUpTo(2);
        rules.fileTarget = FileTarget::at(path.toStdString());
        BodyStore store(std::move(rules));
        store.decide(answer(200));
        QCOMPARE(store.take("past the memory limit"), TransferStop::none);
        store.flush();
        std::unique_ptr<PartFile> file = store.takeFile();
        QVERIFY(file);
        QCOMPARE(contentOf(path), QByteArray("<missing>")); // not in place before its commit
        file->commit();
        QCOMPARE(contentOf(path), QByteArray("past the memory limit"));
    }

    void refusedBodyNeverGoesToTheFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("logo.png"));
        BodyRules rules = acceptingUpTo(1 << 10);
        rules.fileTarget = FileTarget::at(path.toStdString());
        BodyStore store(std::move(rules));
        store.decide(answer(500));
        QCOMPARE(store.take("oops"), TransferStop::none);
        // A refused body stays in memory even though a file target is set, so there is no file to
        // take.
        QVERIFY(!store.takeFile());
        QCOMPARE(store.takeBody(), std::string("oops"));
    }

    void skippedRedirectBodyIsReadOnlyWhenShort()
    {
        // Wide enough that the stops below can come only from the rule for redirects.
        BodyRules rules = acceptingUpTo(1 << 20);
        rules.skipRedirectBodies = true;
        BodyStore::Answer redirect = answer(301);
        redirect.redirect = true;

        BodyStore shortBody(rules);
        shortBody.decide(redirect);
        // A body of exactly redirectBodyDrained bytes is read and thrown away; one byte more ends
        // the transfer.
        QCOMPARE(shortBody.take(std::string(BodyStore::redirectBodyDrained, 'x')), TransferStop::none);
        QCOMPARE(shortBody.take("x"), TransferStop::redirectBodyLeft);
        QCOMPARE(shortBody.takeBody(), std::string());

        BodyStore announcedLong(rules);
        // An announced length just over the bound is enough to stop at the first byte, without
        // reading up to it.
        redirect.announcedLength = BodyStore::redirectBodyDrained + 1;
        announcedLong.decide(redirect);
        QCOMPARE(announcedLong.take("x"), TransferStop::redirectBodyLeft);
    }
};

QTEST_GUILESS_MAIN(TestBodyStore)
#include "test_body_store.moc"
