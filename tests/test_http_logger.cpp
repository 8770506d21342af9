#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/network/http/http_client.h"
#include "platform/log/developer_log.h"
#include "support/await_task.h"
#include "support/recording_log.h"
#include "support/scoped_write_settings.h"
#include "support/short_limits.h"
#include "support/test_http_server.h"
#include "text/utf8.h"
#include "utils/body_log_budget.h"
#include "utils/http_logger.h"

namespace {

using Lines = std::vector<std::string>;

// It takes four bytes in UTF-8 but two units in a QString, so it shows whether widths are counted
// in UTF-16 units and whether a cut ever splits the pair.
const std::string grin = "\xF0\x9F\x98\x80"; // U+1F600, a surrogate pair in UTF-16

// Appends the text the given number of times; zero or a negative count gives an empty string.
std::string repeated(std::string_view text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

std::string spaces(int count)
{
    return std::string(static_cast<size_t>(count), ' ');
}

// The line that closes a box or a table. It is 92 characters wide, but each of them takes three
// bytes in UTF-8, so the string holds 276 bytes.
std::string rule()
{
    return "\xE2\x95\x9A" + repeated("\xE2\x95\x90", 90) + "\xE2\x95\x9D"; // ╚ 90×═ ╝
}

// Four lines: an empty one, the header, the body after two spaces, and the rule. The header is
// used as given, so a caller whose expected header ends in a space has to pass that space.
Lines box(const std::string &header, const std::string &body)
{
    return {"", "\xE2\x95\x94\xE2\x95\xA3 " + header, "\xE2\x95\x91  " + body, rule()}; // ╔╣ and ║
}

// Takes the left list by value so that a chain of + can grow one list. Lines is only an alias of a
// std::vector, so the operator is found by ordinary lookup from this scope and not through its
// arguments. A bare braced list cannot be an operand, hence the Lines{...} in the tests.
Lines operator+(Lines lines, const Lines &more)
{
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

// Turns the rows of a data table, kept as QString, into the UTF-8 strings that the helpers above
// work with.
Lines linesOf(const QStringList &list)
{
    Lines lines;
    for (const QString &line : list) lines.push_back(line.toStdString());
    return lines;
}

// The five rows that close every header table.
Lines settingRows(const std::string &contentType, const std::string &form, bool followRedirects)
{
    // The content type comes in as text, so a request without such a header passes the word
    // "null". The two timeouts are fixed to null because no test here sets one.
    return {"\xE2\x95\x9F contentType: " + contentType, "\xE2\x95\x9F responseType: " + form,
            std::string("\xE2\x95\x9F followRedirects: ") + (followRedirects ? "true" : "false"),
            "\xE2\x95\x9F connectTimeout: null", "\xE2\x95\x9F receiveTimeout: null"};
}

// The lines of a GET request with only a Headers table. The header rows must already end with the
// setting rows; a test with another method or more tables puts its lines together itself.
Lines requestLines(const std::string &address, const Lines &headerRows)
{
    return box("Request \xE2\x95\x91 GET ", address) + Lines{"\xE2\x95\x94 Headers "} + headerRows + Lines{rule()};
}

// Empty when the log holds exactly the expected lines, all without a name;
// otherwise a description of the first difference.
QString differenceOf(const RecordingLog &log, const Lines &expected)
{
    // Names are checked over the whole log before any text is compared, so a named line is
    // reported even when an earlier line also has the wrong text.
    const auto &lines = log.lines();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].name.empty()) return QStringLiteral("line %1 has the name %2").arg(i).arg(lines[i].name.c_str());
    }
    const size_t count = std::max(lines.size(), expected.size());
    for (size_t i = 0; i < count; ++i) {
        // The conversion to QString turns malformed UTF-8 into U+FFFD on both sides, so this
        // comparison cannot tell a malformed byte from a replacement character already in the log.
        const QString actual = i < lines.size() ? QString::fromStdString(lines[i].message) : QStringLiteral("<none>");
        const QString wanted = i < expected.size() ? QString::fromStdString(expected[i]) : QStringLiteral("<none>");
        if (actual != wanted) {
            // The two texts go in through one arg call with two arguments. That fills both places
            // in a single pass, so a percent sign with a digit inside a logged line is not taken
            // for a placeholder.
            return QStringLiteral("line %1 of %2 (expected %3):\n   actual: '%4'\n expected: '%5'")
                .arg(i)
                .arg(lines.size())
                .arg(expected.size())
                .arg(actual, wanted);
        }
    }
    return {};
}

// A macro, so that the return inside QVERIFY2 leaves the test function itself. It is variadic
// because the preprocessor splits arguments at commas inside braces: Lines{"a", "b"} would
// otherwise count as two arguments.
#define COMPARE_LINES(log, ...)                                                                                     \
    do {                                                                                                           \
        const QString difference = differenceOf(log, __VA_ARGS__);                                                 \
        QVERIFY2(difference.isEmpty(), qPrintable(difference));                                                    \
    } while (false)

// Sets only the address fields and the headers. The method, response form and redirect setting
// keep their defaults, which the tests expect to print as GET, plain and true. The pointer is
// shared because a response holds on to its request.
std::shared_ptr<HttpRequest> handMadeRequest(Value headers = Value::object())
{
    auto request = std::make_shared<HttpRequest>();
    request->address = "https://example.com/api/items";
    request->fullAddress = request->address;
    request->headers = std::move(headers);
    return request;
}

// A failure with status 500 around the given data, with no client or server involved. Its status,
// reason and address have to agree with what refusalLines expects.
HttpFailure refusedWith(Value data)
{
    HttpResponse response;
    response.request = handMadeRequest();
    response.statusCode = 500;
    response.statusMessage = "Internal Server Error";
    response.data = std::move(data);
    return HttpFailure::badResponse(std::move(response));
}

// Expects the "badResponse" line even when there are no body lines. That holds for an empty text
// handed directly to the logger, while an empty text body received from the server is expected to
// print no such line.
Lines refusalLines(const Lines &bodyLines)
{
    return box("HttpError \xE2\x95\x91 Status: 500 Internal Server Error", "https://example.com/api/items")
        + Lines{"\xE2\x95\x94 badResponse"} + bodyLines + Lines{rule(), ""};
}

} // namespace

// Each private slot is a test, and a slot whose name ends in _data fills the rows for the test of
// the same name, which then runs once per row. The server is a member and so is shared by all of
// them; a test registers the routes it uses itself.
class TestHttpLogger : public QObject {
    Q_OBJECT

    TestHttpServer m_server;

    // Appends a logger at every call, so calling it twice for one client would print everything
    // twice. It returns the caller's own client, which lets a test add the logger and send in one
    // expression.
    HttpClient *loggedClient(HttpClient &client)
    {
        client.interceptors().push_back(std::make_shared<PrettyHttpLogger>());
        return &client;
    }

private slots:
    // Runs before each test and before each row of a data table. A failing check here keeps that
    // test from running, so a server that does not listen is reported as such and not as a
    // puzzling connection failure.
    void init()
    {
        QVERIFY(m_server.isListening());
        m_server.clearRequests();
    }

    // A row describes one request and the full list of header rows it should print, setting rows
    // included. userInfo is what is sent and loggedUserInfo what the log may show; the two differ
    // only where a password is masked.
    void requestAndAcceptedResponseAreBoxed_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("userInfo");
        QTest::addColumn<QString>("loggedUserInfo");
        QTest::addColumn<QByteArray>("headersJson");
        QTest::addColumn<bool>("bytes");
        QTest::addColumn<bool>("followRedirects");
        QTest::addColumn<QStringList>("headerRows");

        // The only row with byte form and redirects off, so it shows that the responseType and
        // followRedirects rows follow the request.
        QTest::newRow("asset download")
            << QByteArray("/logo.png") << "" << "" << QByteArray("{}") << true << false
            << QStringList{"\u255F contentType: null", "\u255F responseType: bytes", "\u255F followRedirects: false",
                           "\u255F connectTimeout: null", "\u255F receiveTimeout: null"};
        QTest::newRow("page with user headers")
            << QByteArray("/page") << "" << ""
            << QByteArray("{\"User-Agent\": \"Pellmire/1.0\", \"Accept-Language\": \"en-GB\"}") << false << true
            << QStringList{"\u255F User-Agent: Pellmire/1.0", "\u255F Accept-Language: en-GB",
                           "\u255F contentType: null", "\u255F responseType: plain", "\u255F followRedirects: true",
                           "\u255F connectTimeout: null", "\u255F receiveTimeout: null"};
        // The mask is eight asterisks whatever the length of the value. X-Token is masked because
        // of its name, not because its value begins with "Bearer".
        QTest::newRow("credentials masked in any letter case")
            << QByteArray("/page") << "" << ""
            << QByteArray("{\"AUTHORIZATION\": \"Bearer abc\", \"Cookie\": \"session=1\", "
                          "\"proxy-Authorization\": \"Basic eDp5\", \"X-Token\": \"Bearer t0k\"}")
            << false << true
            << QStringList{"\u255F AUTHORIZATION: ********", "\u255F Cookie: ********",
                           "\u255F proxy-Authorization: ********", "\u255F X-Token: ********",
                           "\u255F contentType: null", "\u255F responseType: plain", "\u255F followRedirects: true",
                           "\u255F connectTimeout: null", "\u255F receiveTimeout: null"};
        // The header row keeps the spelling it was given, while the contentType row below takes
        // its value from that header whatever its letter case.
        QTest::newRow("content type header in any letter case")
            << QByteArray("/page") << "" << "" << QByteArray("{\"CONTENT-type\": \"text/plain\"}") << false << true
            << QStringList{"\u255F CONTENT-type: text/plain", "\u255F contentType: text/plain",
                           "\u255F responseType: plain", "\u255F followRedirects: true",
                           "\u255F connectTimeout: null", "\u255F receiveTimeout: null"};
        QTest::newRow("case twins as one row, in the first place, with the later value")
            << QByteArray("/page") << "" << ""
            << QByteArray("{\"Accept\": \"text/html\", \"cookie\": \"a=1\", \"X-Between\": \"1\", "
                          "\"ACCEPT\": \"*/*\", \"COOKIE\": \"b=2\", \"content-type\": \"text/plain\", "
                          "\"Content-Type\": \"text/csv\"}")
            << false << true
            << QStringList{"\u255F Accept: */*", "\u255F cookie: ********", "\u255F X-Between: 1",
                           "\u255F content-type: text/csv", "\u255F contentType: text/csv",
                           "\u255F responseType: plain", "\u255F followRedirects: true",
                           "\u255F connectTimeout: null", "\u255F receiveTimeout: null"};
        // A colon followed by an @ looks like user information, but here it comes after the host,
        // so nothing may be masked.
        QTest::newRow("colon and @ in the query shown as they are")
            << QByteArray("/page?mail=a:b@c") << "" << "" << QByteArray("{}") << false << true
            << QStringList{"\u255F contentType: null", "\u255F responseType: plain", "\u255F followRedirects: true",
                           "\u255F connectTimeout: null", "\u255F receiveTimeout: null"};
        // The user name stays readable and only the part between the colon and the @ is replaced,
        // in the request box and in the response box alike.
        QTest::newRow("password in the address")
            << QByteArray("/page") << "user:secret@" << "user:********@" << QByteArray("{}") << false << true
            << QStringList{"\u255F contentType: null", "\u255F responseType: plain", "\u255F followRedirects: true",
                           "\u255F connectTimeout: null", "\u255F receiveTimeout: null"};
    }

    void requestAndAcceptedResponseAreBoxed()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, userInfo);
        QFETCH(QString, loggedUserInfo);
        QFETCH(QByteArray, headersJson);
        QFETCH(bool, bytes);
        QFETCH(bool, followRedirects);
        QFETCH(QStringList, headerRows);
        // The body text never appears among the expected lines. As the comparison is exact,
        // printing the body of an accepted response would fail the test.
        m_server.route("/page", TestHttpServer::html("<p>not printed</p>"));
        m_server.route("/logo.png", TestHttpServer::withType("image/png", QByteArray("\x89PNG", 4)));
        // Builds the address to send and the address to expect from one template, so that the two
        // can differ only in the user information. The port is known only at run time.
        const auto addressWith = [&](const QString &user) {
            return QStringLiteral("http://%1%2:%3%4").arg(user, m_server.host()).arg(m_server.port()).arg(path);
        };

        RecordingLog log;
        HttpClient client;
        HttpRequest request;
        request.address = addressWith(userInfo).toStdString();
        request.headers = Value::parse(headersJson.toStdString());
        request.responseForm = bytes ? ResponseForm::bytes : ResponseForm::plain;
        request.followRedirects = followRedirects;
        const HttpResponse response = awaitTask(loggedClient(client)->send(request));
        QCOMPARE(response.statusCode, 200);

        const std::string logged = addressWith(loggedUserInfo).toStdString();
        COMPARE_LINES(log, requestLines(logged, linesOf(headerRows))
                               + box("Response \xE2\x95\x91 GET \xE2\x95\x91 Status: 200 OK", logged));
        // A second look that does not depend on the expected rows: a secret copied by mistake into
        // a row of the table would pass the comparison above but is caught here.
        for (const auto &line : log.messages()) {
            QVERIFY2(line.find("secret") == std::string::npos, line.c_str());
            QVERIFY2(line.find("Bearer") == std::string::npos, line.c_str());
        }
    }

    // Every secret header of the request, whatever its letter case; a name
    // made from a line without a colon shows only its leading name.
    void secretHeadersAreMasked_data()
    {
        // The secrets column lists texts that must not occur anywhere in the log, names of headers
        // included.
        QTest::addColumn<QByteArray>("headersJson");
        QTest::addColumn<QStringList>("headerRows");
        QTest::addColumn<QStringList>("secrets");

        QTest::newRow("api key and session token")
            << QByteArray("{\"X-Api-Key\": \"k3y\", \"x-session-token\": \"t0k\", \"Accept\": \"*/*\"}")
            << QStringList{"\u255F X-Api-Key: ********", "\u255F x-session-token: ********", "\u255F Accept: */*"}
            << QStringList{"k3y", "t0k"};
        // The telling word may stand anywhere in the name and in any letter case, as in
        // Client-SECRET and X-Auth-User.
        QTest::newRow("secret, password, passwd, auth")
            << QByteArray("{\"Client-SECRET\": \"s1\", \"X-Password\": \"p1\", \"passwd\": \"p2\", "
                          "\"X-Auth-User\": \"u1\"}")
            << QStringList{"\u255F Client-SECRET: ********", "\u255F X-Password: ********", "\u255F passwd: ********",
                           "\u255F X-Auth-User: ********"}
            << QStringList{"s1", "p1", "p2", "u1"};
        // Here the whole line is both name and value, so masking the value alone would leak the
        // secret through the name. The name is cut after "Authorization" and the mask follows
        // directly, which gives "Authorization********: ********".
        QTest::newRow("line without a colon")
            << QByteArray("{\"Authorization Bearer s3cret\": \"Authorization Bearer s3cret\"}")
            << QStringList{"\u255F Authorization********: ********"} << QStringList{"s3cret", "Bearer"};
        // Without a telling word in it, the same kind of line is printed in full on both sides of
        // the colon. The list of secrets is empty, so only the comparison counts for this row.
        QTest::newRow("line without a colon of no secret name")
            << QByteArray("{\"Just a line\": \"Just a line\"}")
            << QStringList{"\u255F Just a line: Just a line"} << QStringList{};
    }

    void secretHeadersAreMasked()
    {
        QFETCH(QByteArray, headersJson);
        QFETCH(QStringList, headerRows);
        QFETCH(QStringList, secrets);
        RecordingLog log;
        // The logger is called directly, so the headers reach it exactly as parsed and no client
        // can add to or change them. The temporary request lives until the end of this statement.
        PrettyHttpLogger().onRequest(*handMadeRequest(Value::parse(headersJson.toStdString())));
        COMPARE_LINES(log, requestLines("https://example.com/api/items",
                                        linesOf(headerRows) + settingRows("null", "plain", true)));
        for (const auto &line : log.messages()) {
            for (const QString &secret : secrets)
                QVERIFY2(line.find(secret.toStdString()) == std::string::npos, line.c_str());
        }
    }

    // Query parameters come before headers and extras after them, and each table ends with its own
    // rule. Other tests fill in neither of the two and expect neither table. The box keeps the
    // plain address, as setting queryParameters does not alter it.
    void tablesFollowTheRequestBoxInOrder()
    {
        RecordingLog log;
        auto request = handMadeRequest(Value::parse("{\"Accept\": \"*/*\"}"));
        request->queryParameters = Value::parse("{\"q\": \"red fox\", \"page\": 2}");
        request->extras = Value::parse("{\"retry\": true}");
        request->method = "HEAD";
        PrettyHttpLogger().onRequest(*request);
        COMPARE_LINES(log, box("Request \xE2\x95\x91 HEAD ", "https://example.com/api/items")
                               + Lines{"\xE2\x95\x94 Query Parameters ", "\xE2\x95\x9F q: red fox",
                                       "\xE2\x95\x9F page: 2", rule(), "\xE2\x95\x94 Headers ",
                                       "\xE2\x95\x9F Accept: */*"}
                               + settingRows("null", "plain", true)
                               + Lines{rule(), "\xE2\x95\x94 Extras ", "\xE2\x95\x9F retry: true", rule()});
    }

    // The first line counts whole, frame and key included: "╟ X-Long: " is 10 units, so 80 letters
    // make 90 and stay, while 81 make 91 and move below the key. On the lines below, the frame
    // does not count and each piece holds up to 90 units, so 181 letters give pieces of 90, 90 and
    // 1.
    void tableRowsWrapPastNinetyUnits_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("rows");
        const QString a = QStringLiteral("a");
        const QString smile = QString::fromStdString(grin);

        QTest::newRow("90 stays on one line") << a.repeated(80) << QStringList{"\u255F X-Long: " + a.repeated(80)};
        QTest::newRow("91 breaks after the key")
            << a.repeated(81) << QStringList{"\u255F X-Long: ", "\u2551 " + a.repeated(81)};
        QTest::newRow("long value in pieces of 90")
            << a.repeated(181)
            << QStringList{"\u255F X-Long: ", "\u2551 " + a.repeated(90), "\u2551 " + a.repeated(90), "\u2551 a"};
        QTest::newRow("astral character counts two, 90")
            << a.repeated(78) + smile << QStringList{"\u255F X-Long: " + a.repeated(78) + smile};
        // 10 units of frame and key, 79 letters and a pair make 91. Counted as characters it would
        // be 90 and would wrongly stay on one line.
        QTest::newRow("astral character counts two, 91")
            << a.repeated(79) + smile << QStringList{"\u255F X-Long: ", "\u2551 " + a.repeated(79) + smile};
        // After 89 letters the pair would fill units 90 and 91. The cut moves in front of it,
        // leaving a piece of 89 units, because half a pair is not a character.
        QTest::newRow("astral character across a cut moves to the next piece")
            << a.repeated(89) + smile + "b"
            << QStringList{"\u255F X-Long: ", "\u2551 " + a.repeated(89), "\u2551 " + smile + "b"};
        QTest::newRow("astral character ending a piece stays")
            << a.repeated(88) + smile + "b"
            << QStringList{"\u255F X-Long: ", "\u2551 " + a.repeated(88) + smile, "\u2551 b"};
        // The line break counts as one unit and does not start a new piece: 50 letters, the break
        // and 39 letters make 90, and the other 10 letters follow.
        QTest::newRow("line breaks stay inside their piece")
            << a.repeated(50) + "\n" + a.repeated(49)
            << QStringList{"\u255F X-Long: ", "\u2551 " + a.repeated(50) + "\n" + a.repeated(39),
                           "\u2551 " + a.repeated(10)};
    }

    void tableRowsWrapPastNinetyUnits()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, rows);
        RecordingLog log;
        Value headers = Value::object();
        // The value is handed over in UTF-8, where the emoji takes four bytes, although the
        // expected widths are in UTF-16 units.
        headers["X-Long"] = value.toStdString();
        PrettyHttpLogger().onRequest(*handMadeRequest(headers));
        COMPARE_LINES(log, requestLines("https://example.com/api/items",
                                        linesOf(rows) + settingRows("null", "plain", true)));
    }

    // Covers the ways a body can arrive: text, bytes, JSON and nothing at all. The bodyLines
    // column includes the "badResponse" line, since one case has to go without it.
    void refusedResponseBodiesAreListed_data()
    {
        QTest::addColumn<bool>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("bodyLines");

        // 13 bytes, 160 letters and 14 bytes make 187, so the pieces are 90, 90 and 7, the last
        // being just "</html>". The line break near the start stays inside the first piece.
        const QByteArray html = "<html>\n<body>" + QByteArray(160, 'x') + "</body></html>";
        QTest::newRow("404 html in pieces of 90")
            << false << 404 << QByteArray("Not Found") << QByteArray("text/html") << html
            << QStringList{"\u2554 badResponse", "\u2551 " + QString::fromUtf8(html.mid(0, 90)),
                           "\u2551 " + QString::fromUtf8(html.mid(90, 90)), "\u2551 " + QString::fromUtf8(html.mid(180))};
        // The length is passed because the body begins with a zero byte, at which a plain literal
        // would end. Bytes print as unsigned numbers, so the last one is 255 and not -1.
        QTest::newRow("500 bytes one per line")
            << true << 500 << QByteArray("Internal Server Error") << QByteArray("application/octet-stream")
            << QByteArray("\x00\x07\xff", 3)
            << QStringList{"\u2554 badResponse", "\u2551    [", "\u2551             0,", "\u2551             7,",
                           "\u2551             255", "\u2551    ]"};
        // The client turns a JSON answer into a map, which prints by key. Text directly under a
        // key has quotes, but the items of a list on the key line do not.
        QTest::newRow("json map")
            << false << 422 << QByteArray("Unprocessable Entity") << QByteArray("application/json")
            << QByteArray("{\"error\": \"bad input\", \"fields\": [\"a\", \"b\"]}")
            << QStringList{"\u2554 badResponse", "\u2551    {", "\u2551         error: \"bad input\",",
                           "\u2551         fields: [a, b]", "\u2551    }"};
        // No "badResponse" line and no body lines, yet the closing rule and the empty line still
        // come, as the test adds them for every row.
        QTest::newRow("empty text body has no kind line")
            << false << 404 << QByteArray("Not Found") << QByteArray("text/html") << QByteArray() << QStringList{};
        QTest::newRow("empty byte body is an empty list")
            << true << 503 << QByteArray("Service Unavailable") << QByteArray("image/png") << QByteArray()
            << QStringList{"\u2554 badResponse", "\u2551    [", "\u2551    ]"};
    }

    void refusedResponseBodiesAreListed()
    {
        QFETCH(bool, bytes);
        QFETCH(int, status);
        QFETCH(QByteArray, reason);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, bodyLines);
        m_server.route("/refused", TestHttpServer::withType(contentType, body, status, reason));

        RecordingLog log;
        HttpClient client;
        HttpRequest request;
        request.address = m_server.url("/refused").toStdString();
        request.responseForm = bytes ? ResponseForm::bytes : ResponseForm::plain;
        // Tied to the form so that the rows cover both values of the followRedirects setting as
        // well.
        request.followRedirects = !bytes;
        // The failure itself is the expected outcome here. It is checked for presence before its
        // kind is read, as a send that succeeds would leave nothing to look at.
        const auto failure = failureOf<HttpFailure>(loggedClient(client)->send(request));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpFailureKind::badResponse);

        const std::string address = request.address;
        COMPARE_LINES(log, requestLines(address, settingRows("null", bytes ? "bytes" : "plain", !bytes))
                               + box("HttpError \xE2\x95\x91 Status: " + std::to_string(status) + " "
                                         + reason.toStdString(),
                                     address)
                               + linesOf(bodyLines) + Lines{rule(), ""});
    }

    // A refused body is kept only up to the client's cap (64 KiB), and its
    // printed lines take at most 64 KiB of log text (each line with its line
    // end): what fits is printed as any body, a JSON one as the text it is
    // once cut, then one line tells how many bytes of the body are not shown.
    // A body whose lines fit is printed whole, with no line after it.
    void refusedBodiesArePrintedUpTo64KiB_data()
    {
        // announced tells whether the reply carries a Content-Length. Without one, the log can
        // only count the bytes that were read and has to say that there was more.
        QTest::addColumn<bool>("bytes");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("announced");

        const int cap = 64 << 10;
        // Each paragraph carries its own offset, so a piece that is shifted, repeated or dropped
        // differs from the expected one; a body of one repeated letter would hide that.
        QByteArray text;
        while (text.size() < (1 << 20)) text += "<p>" + QByteArray::number(text.size()) + " of a long error page</p>";
        // Ends with a plain item and a bracket, so the whole is valid JSON. Cut at the cap it no
        // longer is, and the expected lines are those of plain text.
        QByteArray json = "[";
        while (json.size() < (1 << 20)) json += "\"" + QByteArray::number(json.size()) + "\",";
        json += "\"end\"]";
        // 689 full lines of 95 bytes and one of 81: exactly 64 KiB printed.
        const int fitting = 689 * 90 + 76;

        QTest::newRow("small page") << false << QByteArray("text/html") << text.left(300) << true;
        QTest::newRow("page whose lines fill 64 KiB") << false << QByteArray("text/html") << text.left(fitting)
                                                      << true;
        // The last piece now has 77 bytes and needs 82 where 81 are free. A line is shown whole or
        // not at all, so the log has to tell of 77 bytes, not of one.
        QTest::newRow("page one byte longer") << false << QByteArray("text/html") << text.left(fitting + 1) << true;
        // Longer than the cap, but with a known length. 689 full lines show 62,010 bytes, the next
        // would need 95 of the 81 left, and the last line counts from the announced length: 66,000
        // − 62,010 = 3,990.
        QTest::newRow("66 KB page") << false << QByteArray("text/plain") << text.left(66'000) << true;
        QTest::newRow("1 MiB page") << false << QByteArray("text/html") << text << true;
        QTest::newRow("1 MiB JSON page") << false << QByteArray("application/json") << json << true;
        // With no length to go by, the count stops at what was kept: 65,536 − 62,010 = 3,526 more
        // bytes, followed by the remark that the rest was not read.
        QTest::newRow("page of unknown length") << false << QByteArray("text/html") << text << false;
        QTest::newRow("small asset") << true << QByteArray("image/png") << text.left(200) << true;
        QTest::newRow("66 KB asset") << true << QByteArray("text/plain") << text.left(66'000) << true;
        // A byte of two digits takes 20 bytes of log text: 3 for the frame, 13 spaces, the digits,
        // a comma and the line end. So only some 3,200 of the 65,536 bytes kept can be shown.
        QTest::newRow("asset of the cap") << true << QByteArray("image/png") << text.left(cap) << true;
        QTest::newRow("asset of unknown length") << true << QByteArray("image/png") << text.left(cap + 1) << false;
    }

    void refusedBodiesArePrintedUpTo64KiB()
    {
        QFETCH(bool, bytes);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, announced);
        TestHttpReply reply = TestHttpServer::withType(contentType, body, 404, "Not Found");
        reply.noContentLength = !announced;
        m_server.route("/refused", reply);

        HttpClient client;
        HttpRequest request;
        request.address = m_server.url("/refused").toStdString();
        request.responseForm = bytes ? ResponseForm::bytes : ResponseForm::plain;
        request.followRedirects = !bytes;
        RecordingLog log;
        QVERIFY(failureOf<HttpFailure>(loggedClient(client)->send(request)));

        // Every line the body would take, each with the bytes of the body it
        // stands for; then those that fit in 64 KiB.
        const size_t kept = std::min<size_t>(size_t(body.size()), client.limits().maxRefusedBodyBytes);
        const std::string shown = body.left(qsizetype(kept)).toStdString();
        std::vector<std::pair<std::string, size_t>> all;
        if (bytes) {
            // The comma depends on the last byte kept, not the last one printed, so a list that is
            // cut short ends in a line with a comma.
            for (size_t i = 0; i < kept; ++i) {
                all.emplace_back("\xE2\x95\x91" + spaces(13) + std::to_string(static_cast<unsigned char>(shown[i]))
                                     + (i + 1 < kept ? "," : ""),
                                 1);
            }
        } else {
            // Cuts by bytes, which matches the logger's cuts only because the test text is plain
            // ASCII.
            for (size_t at = 0; at < kept; at += 90) all.emplace_back("\xE2\x95\x91 " + shown.substr(at, 90), std::min<size_t>(90, kept - at));
        }
        Lines printed;
        size_t logBytes = 0;
        size_t bodyBytesShown = 0;
        // Stops at the first line that does not fit, even if a later, shorter one would. The added
        // 1 is the line end.
        for (const auto &[line, stands] : all) {
            if (logBytes + line.size() + 1 > (64 << 10)) break;
            logBytes += line.size() + 1;
            bodyBytesShown += stands;
            printed.push_back(line);
        }
        // An announced length counts in full, including bytes past the cap that were never kept.
        // An unknown one leaves only the kept bytes to count from.
        const std::uint64_t notShown = std::uint64_t(announced ? body.size() : qsizetype(kept)) - bodyBytesShown;
        const bool unread = !announced && size_t(body.size()) > kept;
        std::string lastLine;
        if (notShown > 0) lastLine = "\xE2\x95\x91 \xE2\x80\xA6 " + std::to_string(notShown) + " more bytes not shown";
        if (unread) lastLine = notShown > 0 ? lastLine + "; the rest was not read"
                                            : "\xE2\x95\x91 \xE2\x80\xA6 the rest was not read and is not shown";

        Lines bodyLines{"\xE2\x95\x94 badResponse"};
        // The brackets of a byte list are printed even when the list is cut, and they are not
        // charged to the 64 KiB above.
        if (bytes) bodyLines.push_back("\xE2\x95\x91    [");
        bodyLines.insert(bodyLines.end(), printed.begin(), printed.end());
        if (bytes) bodyLines.push_back("\xE2\x95\x91    ]");
        if (!lastLine.empty()) bodyLines.push_back(lastLine);
        const std::string address = request.address;
        COMPARE_LINES(log, requestLines(address, settingRows("null", bytes ? "bytes" : "plain", !bytes))
                               + box("HttpError \xE2\x95\x91 Status: 404 Not Found", address) + bodyLines
                               + Lines{rule(), ""});

        // Counted apart from the lines above: no more than 64 KiB of body
        // lines, and the line after them only when something is left out.
        const Lines messages = log.messages();
        const auto kind = std::find(messages.begin(), messages.end(), "\xE2\x95\x94 badResponse");
        QVERIFY(kind != messages.end());
        size_t bodyText = 0;
        // Adds up the lines between the "badResponse" line and whichever comes first, the line
        // about what is left out or the closing rule.
        for (auto line = kind + 1; line != messages.end() && line->rfind("\xE2\x95\x91 \xE2\x80\xA6", 0) != 0
                                   && line->rfind("\xE2\x95\x9A", 0) != 0;
             ++line) {
            bodyText += line->size() + 1;
        }
        // For a byte list the two bracket lines were added up too, so they are allowed on top.
        // sizeof includes the terminating zero, which stands for the line end: 9 bytes for each
        // bracket line.
        QVERIFY(bodyText <= (64 << 10) + (bytes ? 2 * sizeof("\xE2\x95\x91    [") : 0));
        // The closing remark must be there exactly when some of the body is not shown, so it can
        // neither go missing nor appear after a whole body.
        QCOMPARE(lastLine.empty(), size_t(body.size()) == bodyBytesShown);
        if (body.size() <= 300) QCOMPARE(bodyBytesShown, size_t(body.size())); // a small body is whole
    }

    // A body of control bytes takes four times its size on standard error,
    // where each is escaped: the 64 KiB are those of the lines as shown there.
    void controlBytesCountAsTheyAreShown()
    {
        // A full piece of 90 such bytes is shown as at least 360, so far fewer lines fit than for
        // a page of letters of the same size.
        m_server.route("/refused", TestHttpServer::withType("text/plain", QByteArray(66'000, '\x01'), 404, "Not Found"));
        HttpClient client;
        HttpRequest request;
        request.address = m_server.url("/refused").toStdString();
        RecordingLog log;
        QVERIFY(failureOf<HttpFailure>(loggedClient(client)->send(request)));

        const Lines messages = log.messages();
        const auto kind = std::find(messages.begin(), messages.end(), "\xE2\x95\x94 badResponse");
        QVERIFY(kind != messages.end());
        std::size_t shown = 0;
        std::size_t bodyBytes = 0;
        auto line = kind + 1;
        // Adds up two sizes: the text as it is shown, which the limit applies to, and the raw body
        // bytes without the frame, which the last line has to account for.
        for (; line != messages.end() && line->rfind("\xE2\x95\x91 \xE2\x80\xA6", 0) != 0; ++line) {
            shown += DeveloperLog::presentedLength(*line) + 1;
            bodyBytes += line->size() - std::string_view("\xE2\x95\x91 ").size();
        }
        // The lower bound matters as well: a logger that gave up early, or charged too much for
        // each line, would still pass the upper one.
        QVERIFY2(shown <= (64 << 10) && shown > (60 << 10), std::to_string(shown).c_str());
        // The loop may also end because no remark was found. This check has to come before the
        // iterator is read below.
        QVERIFY(line != messages.end());
        // Counts raw bytes of the whole announced body, not escaped ones and not only those kept
        // by the client.
        QCOMPARE(*line, "\xE2\x95\x91 \xE2\x80\xA6 " + std::to_string(66'000 - bodyBytes) + " more bytes not shown");
    }

    // A list or map body past 64 KiB of lines ends with how many lines are not shown.
    void refusedListsPastTheirShareTellTheLinesLeftOut()
    {
        // The list goes straight to the logger as a value. It has no length in bytes to report, so
        // the remark at the end counts lines.
        Value numbers = Value::array();
        for (int i = 0; i < 10'000; ++i) numbers.push_back(i);
        RecordingLog log;
        PrettyHttpLogger().onError(refusedWith(numbers));

        Lines all;
        for (int i = 0; i < 10'000; ++i) all.push_back("\xE2\x95\x91" + spaces(13) + std::to_string(i) + (i < 9'999 ? "," : ""));
        Lines body{"\xE2\x95\x91    ["};
        size_t logBytes = 0;
        size_t count = 0;
        // A line takes 19 bytes for a number of one digit, then 20, 21 and 22 as the digits grow.
        // The numbers below 1,000 use 20,890 bytes and 2,029 lines of 22 fit after them, so 3,029
        // lines are shown and 6,971 are left out. The brackets are not counted.
        for (; count < all.size() && logBytes + all[count].size() + 1 <= (64 << 10); ++count) {
            logBytes += all[count].size() + 1;
            body.push_back(all[count]);
        }
        QVERIFY(count < all.size());
        body.push_back("\xE2\x95\x91    ]");
        body.push_back("\xE2\x95\x91 \xE2\x80\xA6 " + std::to_string(all.size() - count) + " more lines not shown");
        COMPARE_LINES(log, refusalLines(body));
    }

    // The refused bodies of one capture (its page and its assets) print
    // 16 MiB of log text in all. Each body after that is one line with its
    // length and type, after one line, once, that says why; the requests
    // of a new capture have their 16 MiB again.
    void aCapturesBodiesShareSixteenMiB()
    {
        // The address line of the box begins with the same frame character as a body line, so the
        // sink has to know it to leave it out of the count.
        const std::string address = "\xE2\x95\x91  https://example.com/api/items";
        const std::string notice = "\xE2\x95\x91 \xE2\x80\xA6 16 MiB of bodies shown for this capture: each body from "
                                   "here on is told by its length and type";
        const std::string inBrief = "\xE2\x95\x91 \xE2\x80\xA6 66000 bytes of text/plain not shown";
        // Keeps the lines that tell of a body and counts those of the bodies.
        struct Counted {
            size_t bodyText = 0;
            Lines told;
        } counted;
        // Remarks begin with the body's frame character too, so they are tested for first; the
        // other way round they would be added to the body text. Headers, the "badResponse" line
        // and rules begin with other characters and are dropped.
        const auto previous = DeveloperLog::setSink([&](const std::string &message, const std::string &) {
            if (message.rfind("\xE2\x95\x91 \xE2\x80\xA6", 0) == 0) counted.told.push_back(message);
            else if (message.rfind("\xE2\x95\x91", 0) == 0 && message != address) counted.bodyText += message.size() + 1;
        });
        // The data goes in uncut, since no client with its cap is involved. The brief line is
        // expected to name only text/plain, without the charset. What ties several failures to one
        // capture is the budget that their requests share.
        const auto refusal = [](const std::shared_ptr<BodyLogBudget> &budget) {
            const auto request = handMadeRequest();
            request->logBudget = budget;
            HttpResponse response;
            response.request = request;
            response.statusCode = 404;
            response.statusMessage = "Not Found";
            response.contentType = "text/plain; charset=utf-8";
            response.data = std::string(66'000, 'x');
            response.bodySize = 66'000;
            return HttpFailure::badResponse(std::move(response));
        };
        // Starts a fresh count and a fresh logger at each call. What has been spent must therefore
        // carry over through the budget and not through the logger.
        const auto printed = [&](const std::shared_ptr<BodyLogBudget> &budget, int count) {
            counted = {};
            PrettyHttpLogger logger;
            for (int i = 0; i < count; ++i) logger.onError(refusal(budget));
        };

        const auto budget = BodyLogBudget::make();
        // Each 66 KB body takes its whole 64 KiB: the 256th spends the rest.
        printed(budget, 256);
        // A body prints 689 × 95 = 65,455 bytes, 81 short of its 64 KiB because no further whole
        // line fits. Over 256 bodies that leaves 20,736 bytes of the 16 MiB unused, which the
        // slack of 25,600 in the next check covers.
        QVERIFY(counted.bodyText <= size_t(16) << 20);
        QVERIFY(counted.bodyText > (size_t(16) << 20) - 256 * 100);
        QVERIFY(counted.told
                == Lines(256, "\xE2\x95\x91 \xE2\x80\xA6 " + std::to_string(66'000 - 689 * 90) + " more bytes not shown"));
        // The notice is expected once, ahead of the first body that is told in brief, and each of
        // the three bodies still gets its own line.
        printed(budget, 3);
        QCOMPARE(counted.bodyText, size_t(0));
        QVERIFY(counted.told == (Lines{notice, inBrief, inBrief, inBrief}));

        // A new capture: a new budget.
        printed(BodyLogBudget::make(), 1);
        QCOMPARE(counted.bodyText, size_t(689 * 95));
        QCOMPARE(counted.told.size(), size_t(1));
        DeveloperLog::setSink(previous);
    }

    // Failures in which no refused answer is to be listed. requestLogged is false for the scheme
    // that the client does not support, where the failure's box is the only thing logged.
    void failuresWithoutResponseShowOnlyTheirBox_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("requestLogged");
        QTest::newRow("connection refused") << "refused" << "connectionError" << true;
        QTest::newRow("redirect limit") << "loop" << "redirectLimit" << true;
        QTest::newRow("unsupported scheme") << "ftp" << "badRequest" << false;
    }

    void failuresWithoutResponseShowOnlyTheirBox()
    {
        QFETCH(QString, target);
        QFETCH(QString, kind);
        QFETCH(bool, requestLogged);
        // Redirects to itself, so following it can end only at the redirect limit.
        m_server.route("/loop", TestHttpServer::redirect(302, "/loop"));
        std::string address;
        if (target == "refused") {
            TestHttpServer closed;
            address = closed.url("/gone").toStdString(); // nobody listens there once it is gone
        } else if (target == "loop") {
            address = m_server.url("/loop").toStdString();
        } else {
            address = "ftp://127.0.0.1/file";
        }

        RecordingLog log;
        HttpClient client;
        HttpRequest request;
        request.address = address;
        const auto failure = failureOf<HttpFailure>(loggedClient(client)->send(request));
        QVERIFY(failure);
        QCOMPARE(QString::fromUtf8(httpFailureKindName(failure->kind())), kind);

        // The box alone is expected, with no "badResponse" line, no further rule and no empty line
        // at the end.
        const Lines failureBox = box("HttpError \xE2\x95\x91 " + kind.toStdString(), failure->message());
        COMPARE_LINES(log, requestLogged ? requestLines(address, settingRows("null", "plain", true)) + failureBox
                                         : failureBox);
    }

    // A failure that is not a refused status is told by its kind and its
    // reason, even when the answer's head came with it.
    void failuresOfTheAnswerShowTheirKindAndReason_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        // The page is a single byte over 1 MiB, the smallest that can be larger than the limit in
        // the message.
        QTest::newRow("page over the limit") << "large page" << "bodyTooLarge" << "The page is larger than 1 MiB";
        // %1 stands for the path of the file, known only once the temporary folder exists. The
        // text breaks off at the bracket because only the beginning of the message is compared.
        QTest::newRow("file write fails") << "full disk" << "fileWriteFailed"
                                          << "Cannot write the file \"%1\": The disk is nearly full (";
        QTest::newRow("file cannot be made") << "folder gone" << "fileWriteFailed"
                                             << "Cannot open the file \"%1\": No such file or directory";
    }

    void failuresOfTheAnswerShowTheirKindAndReason()
    {
        QFETCH(QString, cause);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        m_server.route("/large", TestHttpServer::html(QByteArray((1 << 20) + 1, 'a')));
        m_server.route("/a.png", TestHttpServer::withType("image/png", "png"));
        m_server.route("/empty.png", TestHttpServer::withType("image/png", QByteArray()));
        QTemporaryDir folder;
        const QString file = folder.filePath("sub/a.png");
        QVERIFY(QDir(folder.path()).mkpath("sub"));

        HttpClient client;
        const ShortLimits limits(client);
        HttpRequest request;
        // Left empty for the other causes, so the disk counts as full only in its own case.
        // Declared out here, the setting stays in force while the request runs.
        std::optional<ScopedWriteSettings> fullDisk;
        if (cause == "large page") {
            request.address = m_server.url("/large").toStdString();
        } else {
            // For the folder that is gone the picture has no bytes, so there is nothing to write
            // and the failure must come from opening the file.
            request.address = m_server.url(cause == "full disk" ? "/a.png" : "/empty.png").toStdString();
            request.responseForm = ResponseForm::bytes;
            request.followRedirects = false;
            request.saveBodyTo = FileTarget::at(file.toStdString());
            if (cause == "full disk") fullDisk.emplace(ScopedWriteSettings::diskAlwaysFull());
            else QVERIFY(QDir(folder.filePath("sub")).removeRecursively());
        }
        RecordingLog log;
        const auto failure = failureOf<HttpFailure>(loggedClient(client)->send(request));
        QVERIFY(failure);
        QCOMPARE(QString::fromUtf8(httpFailureKindName(failure->kind())), kind);
        // The path is filled in only where there is a place for it; calling arg on a text without
        // one makes Qt print a warning.
        const QString expected = message.contains("%1") ? message.arg(file) : message;
        QVERIFY2(QString::fromStdString(failure->message()).startsWith(expected), failure->what());
        QCOMPARE(failure->summary(), failure->message());
        const bool asset = cause != "large page";
        // The exact comparison also shows that no body is listed for these kinds, although the
        // server did answer.
        COMPARE_LINES(log, requestLines(request.address, settingRows("null", asset ? "bytes" : "plain", !asset))
                               + box("HttpError \xE2\x95\x91 " + kind.toStdString(), failure->message()));
        // Nothing of the body is left behind.
        QCOMPARE(QDir(folder.filePath("sub")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // Something absent prints as "null", something present but empty prints as nothing. The
    // failure without a response has null for status, reason and address and still ends with a
    // rule and an empty line. The response without a request lacks method and address.
    void absentPartsPrintNull()
    {
        RecordingLog log;
        PrettyHttpLogger logger;
        logger.onError(HttpFailure(HttpFailureKind::badResponse, "no answer kept", nullptr));
        HttpResponse orphan;
        orphan.statusCode = 204;
        orphan.statusMessage = "No Content";
        logger.onResponse(orphan);
        // Its empty reason leaves the space after 299 in place, so the expected header ends in a
        // space.
        HttpResponse unnamed;
        unnamed.request = handMadeRequest();
        unnamed.statusCode = 299;
        unnamed.data = "ignored";
        logger.onError(HttpFailure::badResponse(unnamed));
        COMPARE_LINES(log, box("HttpError \xE2\x95\x91 Status: null null", "null") + Lines{rule(), ""}
                               + box("Response \xE2\x95\x91 null \xE2\x95\x91 Status: 204 No Content", "null")
                               + box("HttpError \xE2\x95\x91 Status: 299 ", "https://example.com/api/items")
                               + Lines{"\xE2\x95\x94 badResponse", "\xE2\x95\x91 ignored", rule(), ""});
    }

    void malformedBytesShowAsReplacementCharactersAndAreCutAsShown()
    {
        const std::string replacement = "\xEF\xBF\xBD"; // U+FFFD
        // Each stray byte becomes one character of one unit, so 90 of them fill exactly one piece,
        // though they take 270 bytes once replaced.
        const std::string strays = repeated("\x80", 90);  // continuation bytes with no lead, one U+FFFD each
        RecordingLog log;
        PrettyHttpLogger logger;

        auto request = handMadeRequest();
        request->method = "G\xFF";
        // A lead byte with nothing after it also becomes one replacement character, in the name of
        // a header as well as in a value.
        request->headers["X-\xC3"] = "ok";
        // The "b" is a literal of its own because "\x80b" would be read as one longer hex escape.
        // 91 replacements and the letter make 92 units: a piece of 90 and one of 2.
        request->headers["X-Long"] = strays + "\x80" + "b";
        logger.onRequest(*request);

        HttpResponse response;
        response.request = request;
        response.statusCode = 500;
        // The first two bytes of a character of three. Together they become a single replacement
        // character, not one for each byte.
        response.statusMessage = "Bad \xE2\x82";
        response.data = strays + "b";
        logger.onError(HttpFailure::badResponse(response));

        const std::string address = "https://example.com/api/items";
        COMPARE_LINES(log, box("Request \xE2\x95\x91 G" + replacement + " ", address)
                               + Lines{"\xE2\x95\x94 Headers ", "\xE2\x95\x9F X-" + replacement + ": ok",
                                       "\xE2\x95\x9F X-Long: ", "\xE2\x95\x91 " + repeated(replacement, 90),
                                       "\xE2\x95\x91 " + replacement + "b"}
                               + settingRows("null", "plain", true) + Lines{rule()}
                               + box("HttpError \xE2\x95\x91 Status: 500 Bad " + replacement, address)
                               + Lines{"\xE2\x95\x94 badResponse", "\xE2\x95\x91 " + repeated(replacement, 90),
                                       "\xE2\x95\x91 b", rule(), ""});
        // The lines compare as QStrings, which decode malformed bytes the same
        // way; the bytes themselves must be UTF-8 already.
        for (const auto &line : log.messages()) QVERIFY2(Utf8::isValid(line), line.c_str());
    }

    // One row for each layout rule of map and list bodies, given as JSON. The spaces after the
    // frame depend on the depth, so most lines are built from the three prefixes below.
    void refusedDataShapes_data()
    {
        QTest::addColumn<QByteArray>("dataJson");
        QTest::addColumn<QStringList>("bodyLines");
        const QString a = QStringLiteral("a");
        const QString smile = QString::fromStdString(grin);
        const QString at9 = QStringLiteral("\u2551") + QString(9, ' ');   // a key line at tab level 1
        const QString at13 = QStringLiteral("\u2551") + QString(13, ' '); // a top list item, or a key at level 2
        const QString at17 = QStringLiteral("\u2551") + QString(17, ' ');
        const auto json = [](const QString &text) { return text.toUtf8(); };
        const auto numbers = [](int count) {
            QStringList items;
            for (int i = 1; i <= count; ++i) items << QString::number(i);
            return items;
        };

        // Text is followed by a comma, but a list or map that stays on the key line is not, even
        // with another key after it. The items inside are separated by a comma and a space, and
        // text in them has no quotes.
        QTest::newRow("map with text, short list and short map")
            << QByteArray("{\"name\": \"x\", \"list\": [1, 2], \"obj\": {\"a\": 1}}")
            << QStringList{"\u2551    {", at9 + "name: \"x\",", at9 + "list: [1, 2]", at9 + "obj: {a: 1}",
                           "\u2551    }"};
        QTest::newRow("list of nine stays on the key line without comma")
            << json("{\"l\": [" + numbers(9).join(", ") + "], \"n\": 1}")
            << QStringList{"\u2551    {", at9 + "l: [1, 2, 3, 4, 5, 6, 7, 8, 9]", at9 + "n: 1", "\u2551    }"};
        // Ten items are enough to leave the key line, however short they are. Unlike a list on one
        // line, this one closes with a comma when another key follows.
        QStringList tenItems{"\u2551    {", at9 + "l: ["};
        for (int i = 1; i <= 10; ++i) tenItems << at17 + QString::number(i) + (i < 10 ? "," : "");
        tenItems << at9 + "]," << at9 + "n: 1" << "\u2551    }";
        QTest::newRow("list of ten goes one item per line")
            << json("{\"l\": [" + numbers(10).join(", ") + "], \"n\": 1}") << tenItems;
        // Only three items, but "[", three texts of 30, two separators of 2 and "]" make 96 units,
        // so length alone can also send a list to one item per line.
        QTest::newRow("short list whose text form reaches 90 goes one item per line")
            << json("{\"l\": [\"" + a.repeated(30) + "\", \"" + a.repeated(30) + "\", \"" + a.repeated(30) + "\"]}")
            << QStringList{"\u2551    {", at9 + "l: [", at17 + a.repeated(30) + ",", at17 + a.repeated(30) + ",",
                           at17 + a.repeated(30), at9 + "]", "\u2551    }"};
        // "{k: " is 4 units, the text 84 and the brace 1, which makes 89. One more letter, in the
        // next row, is enough to open a block.
        QTest::newRow("map with text form of 89 stays on the key line")
            << json("{\"m\": {\"k\": \"" + a.repeated(84) + "\"}}")
            << QStringList{"\u2551    {", at9 + "m: {k: " + a.repeated(84) + "}", "\u2551    }"};
        // One level deeper the pieces shrink from 82 units to 78: the quote and 77 letters, then
        // the remaining 8 letters and the closing quote. The key k is not printed, as the text is
        // too long for its line.
        QTest::newRow("map with text form of 90 opens its own block")
            << json("{\"m\": {\"k\": \"" + a.repeated(85) + "\"}}")
            << QStringList{"\u2551    {", at9 + "m: {", at13 + "\"" + a.repeated(77), at13 + a.repeated(8) + "\"",
                           "\u2551        }", "\u2551    }"};
        // A map that holds another map or a list opens a block however short its text is; {l: []}
        // would easily fit on the key line.
        QTest::newRow("nested map closes without comma before the next key")
            << QByteArray("{\"outer\": {\"inner\": {\"l\": []}, \"x\": 1}, \"after\": true}")
            << QStringList{"\u2551    {", at9 + "outer: {", at13 + "inner: {", at17 + "l: []",
                           "\u2551            }", at13 + "x: 1", "\u2551        }", at9 + "after: true",
                           "\u2551    }"};
        // A run of breaks gives one space and not one for each, and a break at the end leaves a
        // space before the closing quote.
        QTest::newRow("line breaks in text become single spaces")
            << QByteArray("{\"t\": \"one\\r\\n\\r\\ntwo\\nthree\\r\", \"u\": \"x\\n\"}")
            << QStringList{"\u2551    {", at9 + "t: \"one two three \",", at9 + "u: \"x \"", "\u2551    }"};
        QTest::newRow("text of 74 with its quotes stays on the key line")
            << json("{\"k\": \"" + a.repeated(72) + "\"}")
            << QStringList{"\u2551    {", at9 + "k: \"" + a.repeated(72) + "\"", "\u2551    }"};
        // With its quotes the text is one unit too long for the key line. It moves to a line of
        // its own without the key, and without a comma before the next one.
        QTest::newRow("text of 75 with its quotes drops the key")
            << json("{\"k\": \"" + a.repeated(73) + "\", \"z\": 1}")
            << QStringList{"\u2551    {", at9 + "\"" + a.repeated(73) + "\"", at9 + "z: 1", "\u2551    }"};
        // 170 letters and two quotes make 172 units, cut into 82, 82 and 8. The quotes count as
        // part of the text, so the first piece has only 81 letters.
        QTest::newRow("long text in pieces of 82")
            << json("{\"k\": \"" + a.repeated(170) + "\"}")
            << QStringList{"\u2551    {", at9 + "\"" + a.repeated(81), at9 + a.repeated(82),
                           at9 + a.repeated(7) + "\"", "\u2551    }"};
        // The quote and 80 letters fill 81 units, so the pair would take units 82 and 83. It moves
        // whole to the next piece.
        QTest::newRow("astral character across a piece boundary")
            << json("{\"k\": \"" + a.repeated(80) + smile + "b\"}")
            << QStringList{"\u2551    {", at9 + "\"" + a.repeated(80), at9 + smile + "b\"", "\u2551    }"};
        // A number with a fraction part keeps its ".0", so 2.0 does not turn into 2, and an
        // exponent is printed with its sign.
        QTest::newRow("numbers, booleans and absent values")
            << QByteArray("{\"i\": -3, \"d\": 2.0, \"e\": 1e21, \"b\": false, \"n\": null}")
            << QStringList{"\u2551    {", at9 + "i: -3,", at9 + "d: 2.0,", at9 + "e: 1e+21,", at9 + "b: false,",
                           at9 + "n: null", "\u2551    }"};
        // Inside a list, text has no quotes. A short map stays on one line with a smaller indent
        // than the other items, and a map that holds a map opens a block whose closing brace does
        // take the comma.
        QTest::newRow("list data one item per line")
            << QByteArray("[1, \"two\", null, [3, 4], {\"a\": 1}, {\"inner\": {\"x\": [1]}}, 5]")
            << QStringList{"\u2551    [",
                           at13 + "1,",
                           at13 + "two,",
                           at13 + "null,",
                           at13 + "[3, 4],",
                           "\u2551      {a: 1},",
                           "\u2551        {",
                           at13 + "inner: {",
                           at17 + "x: [1]",
                           "\u2551            }",
                           "\u2551        },",
                           at13 + "5",
                           "\u2551    ]"};
        // The limit of ten items applies only to lists under a key; the data itself is never put
        // on one line.
        QTest::newRow("short list data still one item per line")
            << QByteArray("[true]") << QStringList{"\u2551    [", at13 + "true", "\u2551    ]"};
        QTest::newRow("empty map") << QByteArray("{}") << QStringList{"\u2551    {", "\u2551    }"};
        QTest::newRow("empty list") << QByteArray("[]") << QStringList{"\u2551    [", "\u2551    ]"};
        QTest::newRow("number") << QByteArray("42") << QStringList{"\u2551 42"};
        // No body lines, but the "badResponse" line is still expected, because refusalLines adds
        // it.
        QTest::newRow("empty text prints nothing") << QByteArray("\"\"") << QStringList{};
    }

    void refusedDataShapes()
    {
        QFETCH(QByteArray, dataJson);
        QFETCH(QStringList, bodyLines);
        RecordingLog log;
        PrettyHttpLogger().onError(refusedWith(Value::parse(dataJson.toStdString())));
        COMPARE_LINES(log, refusalLines(linesOf(bodyLines)));
    }

    // Binary data under a key follows the rules for lists: two bytes stay on the key line, ten go
    // one per line. The long one is the last key, so its closing bracket has no comma.
    void byteArraysInsideMapsCountAsLists()
    {
        RecordingLog log;
        Value data = Value::object();
        data["short"] = Value::binary({1, 2});
        data["long"] = Value::binary({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
        PrettyHttpLogger().onError(refusedWith(data));
        Lines body{"\xE2\x95\x91    {", "\xE2\x95\x91" + spaces(9) + "short: [1, 2]",
                   "\xE2\x95\x91" + spaces(9) + "long: ["};
        for (int i = 0; i < 10; ++i) body.push_back("\xE2\x95\x91" + spaces(17) + std::to_string(i) + (i < 9 ? "," : ""));
        body.push_back("\xE2\x95\x91" + spaces(9) + "]");
        body.push_back("\xE2\x95\x91    }");
        COMPARE_LINES(log, refusalLines(body));
    }
};

// Starts the tests with a QCoreApplication, which provides an event loop without needing a
// display. The moc file is included after the class because the Q_OBJECT class is declared in this
// source file and its generated code needs the full definition.
QTEST_GUILESS_MAIN(TestHttpLogger)
#include "test_http_logger.moc"
