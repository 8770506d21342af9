#include <QTest>

#include "data/network/http/credential_header.h"
#include "data/network/http/header_lines.h"
#include "data/network/http/http_failure.h"
#include "data/network/http/http_handler.h"
#include "platform/log/developer_log.h"
#include "platform/toolkit/given_folder_picker.h"
#include "support/await_task.h"
#include "support/recording_log.h"
#include "support/test_http_server.h"
#include "ui/screens/home/home_page_state.h"

class TestHeaderLines : public QObject {
    Q_OBJECT

private slots:
    // Each row's expected text is the whole map dumped as JSON, so it fixes the order of the
    // entries and the spaces in names and values as well as the pairs.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expectedJson");
        QTest::newRow("empty text") << "" << "{}";
        // The name ends at the colon and the value starts right behind it, so the space typed
        // after the colon becomes the first character of the value.
        QTest::newRow("value keeps its leading space") << "Accept: */*" << "{\"Accept\":\" */*\"}";
        QTest::newRow("final line feed adds nothing") << "Accept: */*\n" << "{\"Accept\":\" */*\"}";
        QTest::newRow("empty lines skipped") << "\nA: 1\n\n\nB: 2\n" << "{\"A\":\" 1\",\"B\":\" 2\"}";
        QTest::newRow("split at the first colon") << "Referer: https://example.com/a"
                                                  << "{\"Referer\":\" https://example.com/a\"}";
        QTest::newRow("time keeps its colons") << "If-Modified-Since: Wed, 21 Oct 2015 07:28:00 GMT"
                                               << "{\"If-Modified-Since\":\" Wed, 21 Oct 2015 07:28:00 GMT\"}";
        QTest::newRow("no colon: name and value") << "X-Flag" << "{\"X-Flag\":\"X-Flag\"}";
        QTest::newRow("empty value") << "X-Empty:" << "{\"X-Empty\":\"\"}";
        QTest::newRow("same name twice") << "A: 1\nB: 2\nA: 3" << "{\"A\":\" 3\",\"B\":\" 2\"}";
        QTest::newRow("nothing trimmed") << " A :x " << "{\" A \":\"x \"}";
        // Accept and ACCEPT count as one name. The entry made by the first line keeps its place
        // and spelling, and just its value changes, from " a" to " b".
        QTest::newRow("case twins: first place and spelling, later value")
            << "Accept: a\nX-Between: 1\nACCEPT: b" << "{\"Accept\":\" b\",\"X-Between\":\" 1\"}";
        QTest::newRow("three spellings of one name")
            << "User-Agent: one\nX-A: 2\nuser-agent: three\nUSER-AGENT: four\nX-B: 5"
            << "{\"User-Agent\":\" four\",\"X-A\":\" 2\",\"X-B\":\" 5\"}";
        // The second line has no colon, so it is its own value: it replaces " on" with "x-flag" as
        // typed, while the key stays X-Flag.
        QTest::newRow("twin without a colon takes itself as value")
            << "X-Flag: on\nx-flag" << "{\"X-Flag\":\"x-flag\"}";
        // ^ and ~, _ and DEL, @ and ` differ by the lower-case bit too, but are no letters.
        QTest::newRow("only letters fold") << "X^: 1\nX~: 2\nX_: 3\nX@: 4\nX`: 5"
                                          << "{\"X^\":\" 1\",\"X~\":\" 2\",\"X_\":\" 3\",\"X@\":\" 4\",\"X`\":\" 5\"}";
        // In UTF-8 the two letters differ just in their second byte, 0x84 against 0xA4, the same
        // 0x20 that separates A from a. A fold applied to any byte would merge these two names.
        QTest::newRow("letters beyond ASCII do not fold")
            << QString::fromUtf8("X-\xC3\x84: 1\nX-\xC3\xA4: 2")
            << QString::fromUtf8("{\"X-\xC3\x84\":\" 1\",\"X-\xC3\xA4\":\" 2\"}");
        QTest::newRow("CRLF lines") << "Accept: */*\r\nX-A: 1\r\n" << "{\"Accept\":\" */*\",\"X-A\":\" 1\"}";
        QTest::newRow("CRLF empty lines skipped") << "\r\nA: 1\r\n\r\n\r\nB:\r\n" << "{\"A\":\" 1\",\"B\":\"\"}";
        QTest::newRow("CRLF and LF mixed") << "A: 1\r\nB: 2\nC: 3\r\nD: 4"
                                          << "{\"A\":\" 1\",\"B\":\" 2\",\"C\":\" 3\",\"D\":\" 4\"}";
        QTest::newRow("CR ending the text") << "A: 1\r" << "{\"A\":\" 1\"}";
        QTest::newRow("CRLF case twins") << "Accept: a\r\naccept: b\r\n" << "{\"Accept\":\" b\"}";
        QTest::newRow("CRLF line without a colon") << "X-Flag\r\n" << "{\"X-Flag\":\"X-Flag\"}";
        // The last carriage return belongs to the line end and goes; the one before it stays in
        // the value, and the JSON dump writes it as an escape.
        QTest::newRow("only one CR goes") << "A: 1\r\r\n" << "{\"A\":\" 1\\r\"}";
        QTest::newRow("CR inside a value kept") << "A: x\ry\r\nB: 2" << "{\"A\":\" x\\ry\",\"B\":\" 2\"}";
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QString, expectedJson);
        QCOMPARE(QString::fromStdString(HeaderLines::parse(text.toStdString()).dump()), expectedJson);
    }

    // Rows for the text as the log may show it. Unlike parse, masked keeps the lines as lines:
    // empty ones stay, and a text without a final line feed does not get one.
    void masked_data()
    {
        const QString mask = QString::fromUtf8(DeveloperLog::credentialMask);
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Everything after the colon gives way to the mask, the leading space included, so neither
        // the scheme nor the length of the value shows.
        QTest::newRow("LF") << "Authorization: Bearer s3cret\nAccept: */*\n"
                            << "Authorization:" + mask + "\nAccept: */*\n";
        QTest::newRow("CRLF reads as LF") << "Authorization: Bearer s3cret\r\nAccept: */*\r\n"
                                          << "Authorization:" + mask + "\nAccept: */*\n";
        QTest::newRow("CRLF and LF mixed") << "Cookie: id=42\nAccept: */*\r\nX-A: 1\r\nProxy-Authorization: x"
                                           << "Cookie:" + mask + "\nAccept: */*\nX-A: 1\nProxy-Authorization:" + mask;
        QTest::newRow("CR ending the text") << "Accept: */*\r" << "Accept: */*";
        QTest::newRow("empty CRLF lines kept as lines") << "\r\nA: 1\r\n\r\n" << "\nA: 1\n\n";
        QTest::newRow("CR inside a value kept") << "X-A: x\ry\r\n" << "X-A: x\ry\n";
        QTest::newRow("only one CR goes") << "X-A: 1\r\r\n" << "X-A: 1\r\n";
        QTest::newRow("api key and session token")
            << "X-Api-Key: k3y\nx-session-token: t0k\nAccept: */*"
            << "X-Api-Key:" + mask + "\nx-session-token:" + mask + "\nAccept: */*";
        QTest::newRow("password, passwd, secret")
            << "X-Password: p\nPASSWD:p\nClient-Secret: s" << "X-Password:" + mask + "\nPASSWD:" + mask
                                                              + "\nClient-Secret:" + mask;
        // With no colon, the name ends at the first white space behind it. Authorization is a
        // secret name, so the rest of the line, from that space on, becomes the mask.
        QTest::newRow("line without a colon starting with a secret name")
            << "Authorization Bearer s3cret\nAccept: */*" << "Authorization" + mask + "\nAccept: */*";
        // White space in front is kept and not taken for the end of the name; the tab behind the
        // name is where the masked part starts.
        QTest::newRow("line without a colon, white space first")
            << "  X-Api-Key\tk3y" << "  X-Api-Key" + mask;
        QTest::newRow("line without a colon that is only a secret name") << "X-Api-Key" << "X-Api-Key";
        QTest::newRow("line without a colon of no secret name") << "Just a line" << "Just a line";
        // The part before the colon follows the same rule as a line without one, which turns it
        // into Authorization plus the mask. The value behind the colon is masked on its own, hence
        // two masks.
        QTest::newRow("secret name before the colon and more")
            << "Authorization Bearer s3cret: x" << "Authorization" + mask + ":" + mask;
    }

    void masked()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(HeaderLines::masked(text.toStdString())), expected);
    }

    // Masked in the log, and left behind by a redirect to another origin: any
    // name holding one of the secret words.
    void secretNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("secret");
        QTest::newRow("authorization") << "Authorization" << true;
        QTest::newRow("proxy-authorization") << "Proxy-Authorization" << true;
        QTest::newRow("upper case") << "PROXY-AUTHORIZATION" << true;
        QTest::newRow("with spaces around") << " cookie " << true;
        QTest::newRow("authorization with a suffix") << "Authorization-Extra" << true;
        QTest::newRow("cookie") << "cookie" << true;
        QTest::newRow("api key") << "X-Api-Key" << true;
        QTest::newRow("session token") << "X-Session-Token" << true;
        QTest::newRow("auth prefix") << "X-Auth-User" << true;
        QTest::newRow("token in capitals") << "X-CSRF-TOKEN" << true;
        QTest::newRow("secret") << "Client-Secret" << true;
        QTest::newRow("password") << "X-Password" << true;
        QTest::newRow("passwd") << "Passwd" << true;
        QTest::newRow("session") << "SessionId" << true;
        QTest::newRow("set-cookie") << "Set-Cookie" << true;
        QTest::newRow("key inside a word") << "Monkey" << true;
        QTest::newRow("accept") << "Accept" << false;
        QTest::newRow("user agent") << "User-Agent" << false;
        QTest::newRow("empty") << "" << false;
    }

    void secretNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, secret);
        QCOMPARE(CredentialHeader::isSecret(name.toStdString()), secret);
    }

    // shownName gives a name as the log may print it. A proper name comes back unchanged, secret
    // or not; the mask appears where more text follows a secret name, as when a line without a
    // colon became a name.
    void shownNames_data()
    {
        const QString mask = QString::fromUtf8(DeveloperLog::credentialMask);
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain name") << "Authorization" << "Authorization";
        QTest::newRow("white space around") << " X-Api-Key " << " X-Api-Key ";
        QTest::newRow("a whole line after a secret name") << "Authorization Bearer s3cret" << "Authorization" + mask;
        QTest::newRow("a whole line after another name") << "Accept text/html" << "Accept text/html";
        QTest::newRow("a line starting with a non-name character") << "=token abc" << "=token abc";
    }

    void shownNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(QString::fromStdString(CredentialHeader::shownName(name.toStdString())), shown);
    }

    void everyLineIsParsed()
    {
        std::string text;
        for (int i = 0; i < 500; ++i) text += "X-" + std::to_string(i) + ": " + std::to_string(i) + "\n";
        const Value headers = HeaderLines::parse(text);
        QCOMPARE(headers.size(), size_t(500));
        QCOMPARE(headers["X-499"].get<std::string>(), std::string(" 499"));
    }

    void hundredThousandLinesKeepTheirOrder()
    {
        constexpr int count = 100000;
        std::string text;
        for (int i = 0; i < count; ++i) text += "X-Name-" + std::to_string(i) + ": " + std::to_string(i) + "\r\n";
        // Every seventh name again, in capitals, with a new value.
        for (int i = 0; i < count; i += 7) text += "X-NAME-" + std::to_string(i) + ": again\n";

        // The second loop adds 14286 lines, for 0, 7 and so on up to 99995. They repeat names
        // already there, so 114286 lines must still give 100000 entries.
        const Value headers = HeaderLines::parse(text);
        QCOMPARE(headers.size(), size_t(count));
        int i = 0;
        for (const auto &[name, value] : headers.items()) {
            const std::string expectedName = "X-Name-" + std::to_string(i);
            std::string expectedValue = " ";
            expectedValue += i % 7 == 0 ? "again" : std::to_string(i);
            if (name != expectedName || value != expectedValue) {
                QFAIL(qPrintable(QStringLiteral("entry %1 is %2 → %3").arg(i).arg(name.c_str(), value.dump().c_str())));
            }
            ++i;
        }
    }

    void saveLogsWithCredentialsMasked()
    {
        HomePageState state(std::make_shared<GivenFolderPicker>(std::nullopt));
        state.headersController.setText(
            QStringLiteral("Authorization: Bearer s3cret\ncookie:id=42\nAccept: */*\nPROXY-Authorization: Basic abc"));
        RecordingLog log;
        state.saveHeaders();

        const std::string mask(DeveloperLog::credentialMask);
        // One save writes two messages: the text with its lines, then the parsed map. Accept has
        // two spaces in the second, one printed after the colon and one that belongs to the value.
        QCOMPARE(log.messages(),
                 (std::vector<std::string>{
                     "headers: Authorization:" + mask + "\ncookie:" + mask + "\nAccept: */*\nPROXY-Authorization:" + mask,
                     "headers: {Authorization: " + mask + ", cookie: " + mask + ", Accept:  */*, PROXY-Authorization: "
                         + mask + "}",
                 }));
        for (const auto &line : log.lines()) {
            QVERIFY(line.message.find("s3cret") == std::string::npos);
            QVERIFY(line.message.find("42") == std::string::npos);
        }
        // Masking is for the log alone. The map must keep the real value, or the server would be
        // sent the mask.
        QCOMPARE(HttpHandler::headers["Authorization"].get<std::string>(), std::string(" Bearer s3cret"));
        QCOMPARE(HttpHandler::headers.size(), size_t(4));
    }

    // Three lines at once: X-Api-Key, X-Session-Token and a line without a
    // colon that starts with a credential name.
    void saveLogsWithEverySecretMasked()
    {
        HomePageState state(std::make_shared<GivenFolderPicker>(std::nullopt));
        state.headersController.setText(
            QStringLiteral("X-Api-Key: k3y\nX-Session-Token: t0k\nAuthorization Bearer s3cret\nAccept: */*"));
        RecordingLog log;
        state.saveHeaders();

        const std::string mask(DeveloperLog::credentialMask);
        // The line without a colon became both name and value in the map, so the second message
        // masks it twice: once behind Authorization inside the name and once as the value.
        QCOMPARE(log.messages(),
                 (std::vector<std::string>{
                     "headers: X-Api-Key:" + mask + "\nX-Session-Token:" + mask + "\nAuthorization" + mask
                         + "\nAccept: */*",
                     "headers: {X-Api-Key: " + mask + ", X-Session-Token: " + mask + ", Authorization" + mask + ": "
                         + mask + ", Accept:  */*}",
                 }));
        for (const auto &line : log.lines()) {
            for (const char *secret : {"k3y", "t0k", "s3cret", "Bearer"})
                QVERIFY2(line.message.find(secret) == std::string::npos, line.message.c_str());
        }
        QCOMPARE(HttpHandler::headers["X-Api-Key"].get<std::string>(), std::string(" k3y"));
    }

    void saveLogsOneEntryPerName()
    {
        HomePageState state(std::make_shared<GivenFolderPicker>(std::nullopt));
        state.headersController.setText(QStringLiteral("Accept: a\r\nCookie: id=1\r\nACCEPT: b\r\ncookie: id=2\r\n"));
        RecordingLog log;
        state.saveHeaders();

        const std::string mask(DeveloperLog::credentialMask);
        // The first message shows the text, with all four lines and the final line feed. The
        // second shows the map, where the twins have merged into two entries.
        QCOMPARE(log.messages(),
                 (std::vector<std::string>{
                     "headers: Accept: a\nCookie:" + mask + "\nACCEPT: b\ncookie:" + mask + "\n",
                     "headers: {Accept:  b, Cookie: " + mask + "}",
                 }));
        QCOMPARE(HttpHandler::headers.dump(), std::string(R"({"Accept":" b","Cookie":" id=2"})"));
    }

    // Follows a text with CRLF line ends through save and fetch. A carriage return left at the end
    // of a value would go out with the request, and the second half shows what one inside a value
    // leads to.
    void crlfTextLetsThePageFetchSucceed()
    {
        TestHttpServer server;
        server.route("/page.html", TestHttpServer::html("<p>x</p>"));
        HomePageState state(std::make_shared<GivenFolderPicker>(std::nullopt));

        state.headersController.setText(
            QStringLiteral("Accept-Language: fr\r\nX-Seen: yes\r\nAuthorization: Bearer s3cret\r\n"));
        state.saveHeaders();
        const WebsiteContent page = awaitTask(HttpHandler::getWebsiteContent(server.url("/page.html").toStdString()));
        QCOMPARE(ValueText::of(page.content), std::string("<p>x</p>"));
        const TestHttpRequest received = server.requests().constLast();
        // The saved value is " fr" with its space. White space around a header value is not part
        // of it in HTTP, so the server reads fr.
        QCOMPARE(received.header("accept-language"), QByteArray("fr"));
        QCOMPARE(received.header("x-seen"), QByteArray("yes"));
        QCOMPARE(received.header("authorization"), QByteArray("Bearer s3cret"));

        // A carriage return inside a value is still refused.
        state.headersController.setText(QStringLiteral("X-Seen: y\res\r\n"));
        state.saveHeaders();
        const auto refused = failureOf<HttpFailure>(HttpHandler::getWebsiteContent(server.url("/page.html").toStdString()));
        QVERIFY(refused);
        QCOMPARE(refused->kind(), HttpFailureKind::badRequest);
        // The count is still that of the first fetch: the refused request did not reach the
        // server.
        QCOMPARE(server.requests().size(), qsizetype(1));
    }

    // A save replaces the map as a whole, and a fetch uses the map as last saved: the first fetch
    // sends X-Seen, the one after the empty save does not.
    void nextPageFetchSendsTheSavedMap()
    {
        TestHttpServer server;
        server.route("/page.html", TestHttpServer::html("<p>x</p>"));
        HomePageState state(std::make_shared<GivenFolderPicker>(std::nullopt));

        state.headersController.setText(QStringLiteral("Accept-Language: fr\nX-Seen: yes\n"));
        state.saveHeaders();
        awaitTask(HttpHandler::getWebsiteContent(server.url("/page.html").toStdString()));
        QCOMPARE(server.requests().constLast().header("accept-language"), QByteArray("fr"));
        QCOMPARE(server.requests().constLast().header("x-seen"), QByteArray("yes"));

        // Saving an empty text clears the map.
        state.headersController.setText(QString());
        state.saveHeaders();
        awaitTask(HttpHandler::getWebsiteContent(server.url("/page.html").toStdString()));
        QVERIFY(!server.requests().constLast().hasHeader("x-seen"));
    }
};

// The tests build no widgets, so a core application without a GUI is enough. The moc file included
// below holds the meta-object code that Q_OBJECT needs for a class defined in a source file.
QTEST_GUILESS_MAIN(TestHeaderLines)
#include "test_header_lines.moc"
