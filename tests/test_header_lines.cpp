#include <QTest>

#include "data/network/http/credential_header.h"
#include "data/network/http/http_handler.h"
#include "platform/developer_log.h"
#include "platform/given_folder_picker.h"
#include "support/await_task.h"
#include "support/recording_log.h"
#include "support/test_http_server.h"
#include "ui/screens/headers/header_lines.h"
#include "ui/screens/home/home_page_state.h"

class TestHeaderLines : public QObject {
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expectedJson");
        QTest::newRow("empty text") << "" << "{}";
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
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QString, expectedJson);
        QCOMPARE(QString::fromStdString(HeaderLines::parse(text.toStdString()).dump()), expectedJson);
    }

    void credentialNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("secret");
        QTest::newRow("authorization") << "Authorization" << true;
        QTest::newRow("upper case") << "PROXY-AUTHORIZATION" << true;
        QTest::newRow("cookie with spaces") << " cookie " << true;
        QTest::newRow("set-cookie is a response header") << "Set-Cookie" << false;
        QTest::newRow("accept") << "Accept" << false;
        QTest::newRow("prefix only") << "Authorization-Extra" << false;
    }

    void credentialNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, secret);
        QCOMPARE(CredentialHeader::matches(name.toStdString()), secret);
    }

    void everyLineIsParsed()
    {
        std::string text;
        for (int i = 0; i < 500; ++i) text += "X-" + std::to_string(i) + ": " + std::to_string(i) + "\n";
        const Value headers = HeaderLines::parse(text);
        QCOMPARE(headers.size(), size_t(500));
        QCOMPARE(headers["X-499"].get<std::string>(), std::string(" 499"));
    }

    void saveLogsWithCredentialsMasked()
    {
        HomePageState state(std::make_shared<GivenFolderPicker>(std::nullopt));
        state.headersController.setText(
            QStringLiteral("Authorization: Bearer s3cret\ncookie:id=42\nAccept: */*\nPROXY-Authorization: Basic abc"));
        RecordingLog log;
        state.saveHeaders();

        const std::string mask(DeveloperLog::credentialMask);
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
        QCOMPARE(HttpHandler::headers["Authorization"].get<std::string>(), std::string(" Bearer s3cret"));
        QCOMPARE(HttpHandler::headers.size(), size_t(4));
    }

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

QTEST_GUILESS_MAIN(TestHeaderLines)
#include "test_header_lines.moc"
