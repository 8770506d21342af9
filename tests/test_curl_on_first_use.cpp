#include <memory>

#include <dlfcn.h>

#include <QApplication>
#include <QFile>
#include <QTest>

#include "app_startup.h"
#include "data/network/http/curl_library.h"
#include "data/network/http/http_client.h"
#include "data/network/http/http_service.h"
#include "platform/host_window.h"
#include "platform/toolkit/given_folder_picker.h"
#include "support/await_task.h"
#include "support/test_http_server.h"
#include "ui/screens/home/home_page_state.h"

namespace {

// Whether the libcurl the client loads (libcurl.so.4) is mapped. Other
// builds of libcurl may be there already: Qt Network, which the test server
// uses, loads libproxy, and through it libcurl-gnutls.so.4 on Debian 13.
bool curlMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) qFatal("cannot read /proc/self/maps");
    return maps.readAll().contains("/libcurl.so.");
}

HttpRequest get(const QString &address)
{
    HttpRequest request;
    request.address = address.toStdString();
    return request;
}

} // namespace

// libcurl is loaded when the first request is made, never at start-up.
class TestCurlOnFirstUse : public QObject {
    Q_OBJECT

private slots:
    void loadedOnlyByTheFirstRequest()
    {
        TestHttpServer server;
        QVERIFY(server.isListening());
        server.route("/page", TestHttpServer::html("<p>hi</p>"));

        const std::unique_ptr<HostWindow> window(AppStartup::start());
        QTRY_VERIFY(window->isVisible());
        HomePageState state(std::make_shared<GivenFolderPicker>(std::nullopt));
        state.urlController.setText(server.url("/page"));
        QCOMPARE(state.urlValidator(state.urlController.toStdString()), std::nullopt);
        HttpService::client();
        QVERIFY2(!curlMapped(), "libcurl was loaded before any request");

        const HttpResponse response = awaitTask(HttpService::client().send(get(server.url("/page"))));
        QCOMPARE(response.statusCode, 200);
        QCOMPARE(response.data.get<std::string>(), std::string("<p>hi</p>"));
        QVERIFY(curlMapped());
    }

    // Handles and callbacks may outlive any one user, so libcurl stays
    // loaded for the life of the process, whoever unloads it afterwards.
    void staysLoadedWhateverUnloadsIt()
    {
        TestHttpServer server;
        QVERIFY(server.isListening());
        server.route("/page", TestHttpServer::html("<p>hi</p>"));
        QCOMPARE(awaitTask(HttpService::client().send(get(server.url("/page")))).statusCode, 200);

        // Takes away every reference the loader counts: this one and the program's.
        void *handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
        QVERIFY(handle);
        QCOMPARE(dlclose(handle), 0);
        QCOMPARE(dlclose(handle), 0);
        QVERIFY(curlMapped());
        QCOMPARE(awaitTask(HttpService::client().send(get(server.url("/page")))).statusCode, 200);
    }

    // A libcurl older than 7.85 would not keep transfers to http and https.
    void anOlderLibcurlIsRefused_data()
    {
        QTest::addColumn<uint>("versionNumber");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("7.74.0") << 0x074A00u << "7.74.0"
                                << "libcurl 7.74.0 is too old: Pellmire needs libcurl 7.85.0 or later";
        QTest::newRow("7.84.9") << 0x075409u << "7.84.9"
                                << "libcurl 7.84.9 is too old: Pellmire needs libcurl 7.85.0 or later";
        QTest::newRow("7.85.0") << 0x075500u << "7.85.0" << "";
        QTest::newRow("8.5.0") << 0x080500u << "8.5.0" << "";
    }

    void anOlderLibcurlIsRefused()
    {
        QFETCH(uint, versionNumber);
        QFETCH(QString, version);
        QFETCH(QString, refusal);
        const std::optional<std::string> refused = CurlLibrary::refusalOf(versionNumber, version.toUtf8().constData());
        QCOMPARE(QString::fromStdString(refused.value_or("")), refusal);
    }

    // Run by ctest with a broken libcurl.so.4 first on the loader's path.
    void requestFailsWhenLibcurlCannotBeLoaded()
    {
        if (!qEnvironmentVariableIsSet("PELLMIRE_BROKEN_LIBCURL")) QSKIP("needs the broken library on the path");
        HttpClient client;
        const auto failure = failureOf<HttpFailure>(client.send(get(QStringLiteral("http://127.0.0.1:9/"))));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpFailureKind::connectionError);
        QVERIFY2(failure->message().starts_with("libcurl could not be loaded: "), failure->what());
        // It names the library tried and the loader's own reason.
        QVERIFY2(failure->message().find("libcurl.so.4") != std::string::npos, failure->what());
        QVERIFY2(failure->message().find("file too short") != std::string::npos, failure->what());
        // A second request fails alike rather than trying again.
        const auto again = failureOf<HttpFailure>(client.send(get(QStringLiteral("http://127.0.0.1:9/"))));
        QVERIFY(again);
        QCOMPARE(again->message(), failure->message());

        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, HttpAddress::parse("http://127.0.0.1/"));
    }
};

QTEST_MAIN(TestCurlOnFirstUse)
#include "test_curl_on_first_use.moc"
