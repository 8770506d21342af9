// The page scan finds the tag pattern's matches with its own search (RE2
// only for a tag that holds malformed UTF-8) and runs the URL rule through
// RE2. These tests hold it to what a browser's own engine (node's V8) finds:
// the same matches, the same groups and the same listed references, on
// hand-picked lines and on seeded generated pages, scanned whole and as they
// stream in. Raw ill-formed bytes,
// which node never sees, are held to fixed answers.

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "capture/page_scanner.h"
#include "capture/page_stream_scanner.h"
#include "capture/url_rule.h"
#include "text/encoding/page_decoder.h"
#include "text/utf8.h"

using nlohmann::json;
using namespace std::string_literals;

namespace {

// PELLMIRE_SOURCE_DIR has to be defined as a string literal, because it is joined to the path at
// compile time. initTestCase checks that the script is there before any row is built.
const QString listingScript = QStringLiteral(PELLMIRE_SOURCE_DIR "/tests/ecmascript/scan_listing.js");

QByteArray bytes(const std::string &text)
{
    // The length is passed along so that NUL bytes survive. Built from the pointer alone, the "NUL
    // inside" page would end at its first NUL.
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::string repeated(std::string_view piece, size_t times)
{
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// For failure messages: ASCII-only JSON, cut short when huge.
QString shown(const json &value)
{
    // With non-ASCII characters escaped, the cut at 600 bytes can split an escape but never a
    // UTF-8 sequence. dump throws on a string that is not valid UTF-8, so the values shown must
    // come from decoded text.
    std::string text = value.dump(-1, ' ', true);
    if (text.size() > 600) text = text.substr(0, 600) + "...";
    return QString::fromStdString(text);
}

// [whole, tag, attribute, value, value passes the URL rule, listed] for
// every match, as the listing script prints it.
json scannerListing(std::string_view text)
{
    // The order of the entries is fixed: listedValues reads position 3 as the value and position 5
    // as the listed flag, so the same reader serves this array and node's.
    json listing = json::array();
    PageScanner::forEachMatch(text, [&](const TagMatch &match) {
        json entry = json::array();
        // A group that took no part becomes null, not "", so that a missing value and an empty
        // one, as in src="", stay different in the comparison.
        for (const auto &group : match.groups)
            entry.push_back(group ? json(std::string(*group)) : json(nullptr));
        // The URL rule is asked only when there is a value to give it; a match without one gets
        // null here instead of false.
        entry.push_back(match.value() ? json(UrlRule::accepts(*match.value())) : json(nullptr));
        entry.push_back(PageScanner::isListedReference(match));
        listing.push_back(std::move(entry));
    });
    return listing;
}

std::vector<std::string> scannerAssets(std::string_view text)
{
    // The values are copied into strings of their own, so the list does not depend on how long the
    // scanned text lives. The dereference counts on forEachAsset reporting only matches that have
    // a value.
    std::vector<std::string> assets;
    PageScanner::forEachAsset(text, [&](const TagMatch &match) { assets.emplace_back(*match.value()); });
    return assets;
}

// The page's bytes decoded and scanned as they stream in, in pieces of
// random sizes: what the capture lists.
std::vector<std::string> streamedAssets(const QByteArray &page, std::uint32_t seed)
{
    std::vector<std::string> assets;
    PageStreamScanner scanner([&](const TagMatch &match) { assets.emplace_back(*match.value()); });
    PageDecoder decoder("UTF-8");
    // Text flows from the decoder through this function into the scanner, which calls back for
    // each asset. The raw page goes in, so the decoder's replacement of ill-formed bytes is tested
    // along with the scan.
    const auto scan = [&](std::string_view text) { scanner.feed(text); };
    std::mt19937 random(seed);
    // Pieces of 1 to 9 bytes cut inside tags and characters, while those of up to 4096 can span
    // many lines. The distributions may draw differently on another standard library, which does
    // no harm: the listing must not depend on the cuts.
    std::uniform_int_distribution<qsizetype> small(1, 9), large(1, 4096);
    for (qsizetype at = 0; at < page.size();) {
        // The last piece is cut to what is left: with 2 bytes to go and 9 drawn, 2 are taken. A
        // piece is never empty, so the loop always moves on, and an empty page goes straight to
        // the two finish calls.
        const qsizetype piece = std::min(page.size() - at, random() % 2 ? small(random) : large(random));
        decoder.decode(std::string_view(page.constData() + at, size_t(piece)), scan);
        at += piece;
    }
    // The decoder finishes first, since it may still hand over text for a sequence cut short at
    // the end of the page. Only then can the scanner close its last line; the other way round,
    // that text would come too late.
    decoder.finish(scan);
    scanner.finish();
    return assets;
}

std::vector<std::string> listedValues(const json &listing)
{
    std::vector<std::string> values;
    // at and get throw if an entry is short or holds another type. compareWithNode calls this only
    // once node's entries have proved equal to the scanner's, so their layout is known by then.
    for (const json &entry : listing)
        if (entry.at(5).get<bool>()) values.push_back(entry.at(3).get<std::string>());
    return values;
}

// Pieces the generated pages are cut from: whole tags, broken tags, quotes,
// line terminators, non-ASCII text and the kinds of references pages hold.
constexpr std::string_view pieces[] = {
    "<img src=\"a.png\">",
    "<link rel=\"stylesheet\" href=\"css/site.css\">",
    "<script src=\"js/app.js\"></script>",
    "<script>var n = 1;</script>",
    "<link rel=\"preload\" imagesrcset=\"w.png 1x, w2.png 2x\">",
    "<img srcset=\"s.png 2x\" src=\"t.png\">",
    "<img data-src=\"lazy.webp\">",
    "<IMG SRC=\"UP.PNG\">",
    "<img src='single.png'>",
    "<img src=unquoted.png>",
    "<img src=\"\">",
    "<img",
    "<link",
    "<script",
    "<linkx",
    "<scripts",
    "<",
    ">",
    "\"",
    "'",
    "=",
    " ",
    " src=\"",
    " href=\"",
    " imagesrcset=\"",
    " srcset=\"",
    "a.png",
    "style",
    "http://x.com/a.png",
    "https://www.example.org/i/b.jpg",
    "HTTP://X.COM/c.gif",
    "http://localhost:8080/x.png",
    "a.php?u=http://x.com",
    "//cdn.x/app.js",
    "http://a.b",
    "http://a.b_c",
    "text ",
    "é",
    "😀",
    "漢字",
    "\uFFFD",
    "\u0085",
    "\t",
    "\n",
    "\r",
    "\u2028",
    "\u2029",
    "<!-- ",
    " -->",
    "</script>",
};

std::string generatedPage(std::uint32_t seed, int lines)
{
    // Raw engine output taken modulo: the same page from the same seed on
    // every standard library.
    std::mt19937 engine(seed);
    std::string page;
    for (int line = 0; line < lines; ++line) {
        // A line gets 1 to 12 pieces, and about one line in eight ends in CRLF. Some pieces are
        // line terminators themselves, so a page can hold more lines than asked for. Adding,
        // removing or moving a piece changes the page that every seed gives.
        const unsigned count = 1 + engine() % 12;
        for (unsigned i = 0; i < count; ++i) page += pieces[engine() % std::size(pieces)];
        page += engine() % 8 == 0 ? "\r\n" : "\n";
    }
    return page;
}

} // namespace

using Pages = std::vector<std::pair<std::string, QByteArray>>;

// The _data functions do the costly part: each runs node once for its whole table and stores the
// answers in the rows, and the test functions then compare row by row. When node fails, the reason
// travels in the nodeTrouble column, so each row fails with it instead of with a confusing
// difference.
class TestScanMatchesEcmascript : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sameListingAsNode_data();
    void sameListingAsNode();
    void sameListingOnGeneratedPage_data();
    void sameListingOnGeneratedPage();
    void malformedByteEndsOnlyItsTag_data();
    void malformedByteEndsOnlyItsTag();
    void urlRuleAgreesWithNode_data();
    void urlRuleAgreesWithNode();

private:
    QString runNode(const QStringList &options, const std::vector<QByteArray> &inputs,
                    std::vector<QByteArray> &printed) const;
    void addPageRows(const Pages &pages, int leastMatches);
    void compareWithNode();

    // Set by initTestCase, which QtTest runs before the _data functions; runNode needs it filled.
    QString m_node;
};

void TestScanMatchesEcmascript::initTestCase()
{
    m_node = QStandardPaths::findExecutable(QStringLiteral("node"));
    // Some Linux distributions install the program under this second name.
    if (m_node.isEmpty()) m_node = QStandardPaths::findExecutable(QStringLiteral("nodejs"));
    // A failure here makes QtTest skip all the test functions, so a machine without node reports
    // one clear reason and not a failure for every row.
    QVERIFY2(!m_node.isEmpty(), "node (or nodejs) must be on PATH to check the scan against ECMAScript");
    QVERIFY2(QFile::exists(listingScript), qPrintable(listingScript + QStringLiteral(" is missing")));
}

// Writes each input to a file and runs the listing script once over all of
// them (node starts slowly), collecting the line it prints for each. Returns
// what went wrong, or nothing.
QString TestScanMatchesEcmascript::runNode(const QStringList &options, const std::vector<QByteArray> &inputs,
                                           std::vector<QByteArray> &printed) const
{
    // Declared before the process, the folder is destroyed after it. Even when the wait runs out,
    // QProcess ends node in its destructor before the input files are removed.
    QTemporaryDir folder;
    if (!folder.isValid()) return QStringLiteral("no temporary folder: ") + folder.errorString();
    // The script comes first, then its options, then the files in the order of the inputs. That
    // order is what ties printed[i] to inputs[i].
    QStringList arguments = QStringList{listingScript} + options;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const QString path = folder.filePath(QString::number(i));
        QFile file(path);
        // Comparing the count catches a short write as well as a failed one. The file closes when
        // it goes out of scope at the end of each pass, so its bytes are flushed before node
        // starts.
        if (!file.open(QIODevice::WriteOnly) || file.write(inputs[i]) != inputs[i].size())
            return QStringLiteral("cannot write ") + path;
        arguments << path;
    }

    QProcess node;
    node.start(m_node, arguments);
    if (!node.waitForStarted()) return node.errorString();
    // The limit is five minutes in place of Qt's default of 30 seconds, as one run covers a whole
    // table. QProcess collects the output while it waits, so a long listing cannot block node on a
    // full pipe.
    if (!node.waitForFinished(300000)) return QStringLiteral("node did not finish");
    // The exit status is looked at first because the exit code means nothing after a crash.
    if (node.exitStatus() != QProcess::NormalExit || node.exitCode() != 0)
        return QStringLiteral("node failed: ") + QString::fromUtf8(node.readAllStandardError());

    // Splitting at line breaks works because JSON writes a line break inside a string as an
    // escape. Two inputs give "A\nB\n", which splits into "A", "B" and "": three parts, the two
    // expected and one more.
    const QList<QByteArray> lines = node.readAllStandardOutput().split('\n');
    // Each listing ends with a line break, so the text after the last is empty.
    if (size_t(lines.size()) != inputs.size() + 1)
        return QStringLiteral("node printed %1 listings for %2 files").arg(lines.size() - 1).arg(inputs.size());
    // printed is filled only on success; after any trouble it stays as the caller passed it.
    printed.assign(lines.begin(), lines.end() - 1);
    return {};
}

// One row per page, holding node's listing of it.
void TestScanMatchesEcmascript::addPageRows(const Pages &pages, int leastMatches)
{
    // The columns must exist before the first row, and each row streams its values in this same
    // order. compareWithNode fetches them by these names.
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("nodeListing");
    QTest::addColumn<QString>("nodeTrouble");
    QTest::addColumn<int>("leastMatches");

    std::vector<QByteArray> inputs;
    for (const auto &page : pages) inputs.push_back(page.second);
    std::vector<QByteArray> printed;
    const QString trouble = runNode({}, inputs, printed);
    // After trouble there are no listings, and this fills in empty ones so that every page still
    // gets its row. After a good run the size is already right and nothing changes.
    printed.resize(inputs.size());
    for (size_t i = 0; i < pages.size(); ++i)
        QTest::newRow(pages[i].first.c_str()) << pages[i].second << printed[i] << trouble << leastMatches;
}

// The scanner's listing of the page must equal node's, entry by entry, and
// the assets it reports must be exactly the listed entries.
void TestScanMatchesEcmascript::compareWithNode()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, nodeListing);
    QFETCH(QString, nodeTrouble);
    QFETCH(int, leastMatches);
    // This check has to come before the parsing: after trouble the listing is empty, and the
    // parser's complaint about that would hide the real reason.
    QVERIFY2(nodeTrouble.isEmpty(), qPrintable(nodeTrouble));

    // Declared outside the try block because the rest of the function compares against it. A
    // listing that does not parse fails this row with the parser's message.
    json expected;
    try {
        expected = json::parse(nodeListing.begin(), nodeListing.end());
    } catch (const json::exception &error) {
        QFAIL(error.what());
    }
    QVERIFY(expected.is_array());

    // Node decodes the file with a U+FFFD for each ill-formed subpart; the
    // scanner is given the page decoded the same way.
    const std::string text = Utf8::withReplacement(std::string_view(page.constData(), size_t(page.size())));
    const json actual = scannerListing(text);

    // The shared length is compared first, so the first difference is the one reported; a missed
    // match shifts all those after it. With 5 matches from the scanner and 7 from node, entries 0
    // to 4 are compared, and if they agree, expected[5] is shown as the first one missed.
    const size_t common = std::min(actual.size(), expected.size());
    for (size_t i = 0; i < common; ++i) {
        if (actual[i] != expected[i])
            QFAIL(qPrintable(QStringLiteral("match %1 differs\n   scanner: %2\n   node:    %3")
                                 .arg(i)
                                 .arg(shown(actual[i]), shown(expected[i]))));
    }
    if (actual.size() > common)
        QFAIL(qPrintable(QStringLiteral("the scanner finds %1 matches, node %2; first extra: %3")
                             .arg(actual.size())
                             .arg(expected.size())
                             .arg(shown(actual[common]))));
    if (expected.size() > common)
        QFAIL(qPrintable(QStringLiteral("the scanner finds %1 matches, node %2; first missed: %3")
                             .arg(actual.size())
                             .arg(expected.size())
                             .arg(shown(expected[common]))));

    // By now both listings are known to be equal, so node's listed values can stand for the
    // scanner's own. What is tested here is forEachAsset, a separate way into the scanner that
    // must pick the same references.
    QVERIFY(scannerAssets(text) == listedValues(expected));
    // Streamed in pieces, the page lists the same.
    for (const std::uint32_t seed : {1u, 2u, 3u}) QVERIFY(streamedAssets(page, seed) == listedValues(expected));
    // Two empty listings would also agree. This minimum keeps a generated page from passing when
    // it holds hardly any matches; for the hand-picked pages it is 0 and always holds.
    QVERIFY2(expected.size() >= size_t(leastMatches),
             qPrintable(QStringLiteral("only %1 matches").arg(expected.size())));
}

void TestScanMatchesEcmascript::sameListingAsNode_data()
{
    Pages pages;
    // Pages are only gathered here. Node runs once, in addPageRows at the end, so a new page costs
    // a file and not another start of node.
    const auto add = [&](std::string name, QByteArray page) { pages.emplace_back(std::move(name), std::move(page)); };

    add("empty", QByteArray());
    add("several tags on one line",
        bytes("<link href=\"a.css\"><img src=\"b.png\"><script src=\"c.js\"></script><img src=\"d.gif\">"));
    add("script without src, then img", bytes("<script>var x = 1;</script><img src=\"d.png\">"));
    add("script without src, then img on the next line",
        bytes("<script>var x = 1;</script>\n<img src=\"d.png\">"));
    add("img written by a script", bytes("<script>document.write('<img src=\"w.png\">')</script>"));

    const std::pair<const char *, std::string> terminators[] = {
        {"LF", "\n"}, {"CR", "\r"}, {"CRLF", "\r\n"}, {"U+2028", "\u2028"}, {"U+2029", "\u2029"},
    };
    // These four characters, and CRLF as a pair, are what ECMAScript's "." refuses. Each is put at
    // five places in and around a tag, which makes 25 rows. The name is a plain char pointer, so
    // the s suffix is needed for + to build a string.
    for (const auto &[name, terminator] : terminators) {
        add(name + " after the tag name"s, bytes("<img" + terminator + "src=\"a.png\">"));
        add(name + " before the attribute"s, bytes("<img alt=\"x\"" + terminator + " src=\"a.png\">"));
        add(name + " inside the value"s, bytes("<img src=\"a" + terminator + ".png\">"));
        add(name + " before >"s, bytes("<img src=\"a.png\"" + terminator + ">"));
        add(name + " between two tags"s, bytes("<img src=\"a.png\"" + terminator + "<img src=\"b.png\">"));
    }
    // In UTF-8, U+2028 and U+2029 are E2 80 A8 and E2 80 A9. The characters here are E2 80 A7, E2
    // 80 AA and E2 80 B0, so a search that looked only at the first two bytes would wrongly end
    // the tag.
    add("neighbours of U+2028 are not terminators",
        bytes("<img\u2027src=\"a\u202A.png\"\u2027>\n<img src=\"b\u2030.png\">"));
    add("NEL, tab, vertical tab and form feed are not terminators",
        bytes("<img\u0085src=\"a.png\"\t\v\f><link\fhref=\"b\u0085.css\">"));
    // The s suffix keeps the full length of the literal. Without it the string would stop at the
    // first NUL and the page would be just <img src="a.
    add("NUL inside", bytes("<img src=\"a\0.png\"\0>"s));

    add("upper-case tag", bytes("<IMG src=\"a.png\"><Img src=\"b.png\"><img src=\"c.png\">"));
    add("upper-case attribute", bytes("<img SRC=\"a.png\" Href=\"b.png\" src=\"c.png\">"));
    add("single-quoted value", bytes("<img src='a.png'><img src='b.png' data-x=\"y.png\">"));
    add("unquoted value", bytes("<img src=a.png><link href=b.css>\n<img src=c.png alt=\"d\" src=\"e.png\">"));
    add("empty value", bytes("<img src=\"\"><img src=\"\" alt=\"x.png\">"));
    add("value is a lone quote", bytes("<img src=\"\"\">"));

    add("absolute http and https",
        bytes("<img src=\"http://x.com/a.png\"><img src=\"https://www.x.com/b.png\"><img src=\"c.png\">"));
    add("absolute only inside the query", bytes("<img src=\"a.php?u=http://x.com\">"));
    add("protocol-relative", bytes("<script src=\"//cdn.x/app.js\"></script>"));
    add("capital scheme", bytes("<img src=\"HTTP://X.COM/A.PNG\"><img src=\"Https://x.com/b.png\">"));
    add("host without dot", bytes("<img src=\"http://localhost:8080/x.png\">"));
    add("word boundary after the top-level name",
        bytes("<img src=\"http://a.b\"><img src=\"http://a.b_c\"><img src=\"http://a.bcdefgh\">"
                 "<img src=\"http://a.(b)\"><img src=\"http://a.bé\">"));
    add("references without dot",
        bytes("<link href=\"style\"><img src=\"data:image/png;base64,AAAA\"><script src=\"/js/app\"></script>"));

    add("imagesrcset", bytes("<link rel=\"preload\" as=\"image\" imagesrcset=\"a.png 1x, b.png 2x\">"));
    add("imagesrcset before href", bytes("<link imagesrcset=\"w.png 1x\" href=\"w.png\">"));
    add("srcset then src", bytes("<img srcset=\"a.png 1x, b.png 2x\" src=\"c.png\">"));
    add("srcset alone", bytes("<img srcset=\"a.png 1x, b.png 2x\">\n<img srcset=\"c.png\"src=\"d.png\">"));
    add("src inside a longer attribute name",
        bytes("<img data-src=\"lazy.webp\"><img xhref=\"x.css\"><img datasrc=\"y.png\">"));
    add("no space before the attribute", bytes("<imgsrc=\"a.png\"><linkhref=\"b.css\">"));

    add("non-ASCII inside and around tags",
        bytes("é😀<img alt=\"é😀漢字\" src=\"é😀漢字.png\">漢字<link href=\"\uFFFD.css\">\uFFFD"));
    add("astral characters right at the group edges",
        bytes("<img😀src=\"😀\"😀>😀<script😀src=\"😀.js😀\"😀>"));
    // The number of U+FFFD differs by case, and both sides must agree on it: one each for FF, E2
    // 80 and F0 9F 98, two for C0 AF, and three for the encoded surrogate ED A0 80.
    add("ill-formed UTF-8",
        bytes("<img src=\"a\xFF.png\">\n<img src=\"b\xE2\x80.png\">\n<img src=\"c\xED\xA0\x80.png\">\n"
                 "<img src=\"d\xF0\x9F\x98.png\">\n<img src=\"e\xC0\xAF.png\">\n<img\xE2\x80src=\"f.png\">"));

    add("no > on that line", bytes("<img src=\"a.png\"\n<img src=\"b.png\">"));
    add("no > at the end", bytes("<img src=\"a.png\""));
    add("> inside a value ends the match", bytes("<img src=\"a.png\" alt=\">\">"));
    add("> before the attribute does not", bytes("<img alt=\">\" src=\"a.png\">"));
    add("nested quotes",
        bytes("<img alt='say \"hi\"' src=\"a.png\"><img src=\"a\"b\".png\"><img src=\"\"c.png\"\">"));
    add("inside a comment", bytes("<!-- <img src=\"old.png\"> --><img src=\"new.png\">"));
    add("closing tag", bytes("</script src=\"a.js\"><</img src=\"b.png\">"));
    add("doubled <", bytes("<<img src=\"a.png\">><< link href=\"b.css\">"));
    add("similar tag names",
        bytes("<linkx href=\"a.css\"><scripts src=\"b.js\"><imgs src=\"c.png\"><lin href=\"d.css\">"));
    // A false start must not swallow the real tag behind it: in <sc<script the search has to take
    // up again at the second "<".
    add("tags that start like the three",
        bytes("<li><img src=\"a.png\"></li><sc<script src=\"b.js\"><i<img src=\"c.png\"><im<link href=\"d.css\">"
              "<s><l><i>"));
    add("upper-case link and script",
        bytes("<LINK href=\"a.css\"><SCRIPT src=\"b.js\"><sCript src=\"c.js\"><liNk href=\"d.css\"><link href=\"e.css\">"));
    add("tag name cut by a line end",
        bytes("<li\nnk href=\"a.css\">\n<\nimg src=\"b.png\">\n<scri\rpt src=\"c.js\">\n<im\u2028g src=\"d.png\">"));
    add("attribute written inside an earlier value",
        bytes("<img alt=\"src=\"a.png\"\" src=\"b.png\"><img alt=\"x src=\" src=\"c.png\">"));

    // Every offset of a tag from where the search starts, and tags and tag
    // openings right at the end of the text.
    std::string offsets;
    // The 41 lines move the tag from offset 0 to 40 in its line. A search that steps through the
    // text in blocks then meets tags at many positions in a block, including across its edge.
    for (size_t k = 0; k <= 40; ++k) offsets += std::string(k, 'x') + "<img src=\"a.png\">\n";
    add("a tag at every offset in its line", bytes(offsets));
    // The tag is 17 bytes long, so these texts are 17 to 35 bytes in all. They end exactly at ">",
    // with nothing after it for a search to lean on.
    for (const size_t k : {0, 1, 2, 15, 16, 17, 18})
        add("text ending with a tag after " + std::to_string(k) + " bytes",
            bytes(std::string(k, 'x') + "<img src=\"a.png\">"));
    // The whole tag in front must still be found, and the cut-off one at the end must neither
    // match nor lead the search past the last byte. The last two endings are complete tags and do
    // count.
    for (const std::string ending : {"<", "<l", "<li", "<lin", "<link", "<i", "<im", "<img", "<s", "<sc", "<scr",
                                     "<script", "<img src=", "<img src=\"", "<img src=\"a.png\"",
                                     "<img src=\"a.png\" >", "<img src=\"a\">"})
        add("text ending with " + ending, bytes("<img src=\"a.png\">" + repeated("x", 20) + ending));

    // This page and the next two put about 240,000 bytes, a value of over 150,000 bytes and 10,000
    // tags on a single line, to try the scan where no line end limits it.
    add("long line of text before a tag", bytes(repeated("lorem ipsum ", 20000) + "<img src=\"a.png\">"));
    add("long value", bytes("<img src=\"" + repeated("é/", 50000) + ".png\">"));
    add("many tags on one long line", bytes(repeated("<img src=\"a.png\"> <link href=\"b.css\">", 5000)));
    add("repeated attributes without >, then a tag",
        bytes("<img " + repeated("src=\"x.png\" ", 100) + "\n<img src=\"y.png\">"));
    // There is no ">" anywhere, so each of the 2000 openings fails. A search that ran to the end
    // of these 10,000 bytes for every opening would take some ten million steps.
    add("repeated openings without >", bytes(repeated("<img ", 2000) + "src=\"z.png\""));

    // No minimum is asked for, since several of these pages, the empty one among them, rightly
    // hold no match.
    addPageRows(pages, 0);
}

void TestScanMatchesEcmascript::sameListingAsNode()
{
    compareWithNode();
}

void TestScanMatchesEcmascript::sameListingOnGeneratedPage_data()
{
    const int lines = 4000;
    Pages pages;
    // The seeds are fixed, so a failure comes back on the next run and its row name tells which
    // page to generate.
    for (const std::uint32_t seed : {1u, 2024u, 0xC0FFEEu})
        pages.emplace_back("seed " + std::to_string(seed), bytes(generatedPage(seed, lines)));
    // A page that size holds well over one match for every four lines.
    addPageRows(pages, lines / 4);
}

void TestScanMatchesEcmascript::sameListingOnGeneratedPage()
{
    // A failed check inside compareWithNode returns only from that function, so a step added after
    // this call would run even when the comparison has failed.
    compareWithNode();
}

// Pages reach the scan decoded, every ill-formed byte replaced, but raw bytes
// are read as the pattern's engine reads them: no "." takes an ill-formed
// byte, so one ends the tag it stands in, as a line end would, while a later
// tag on the same line still matches.
void TestScanMatchesEcmascript::malformedByteEndsOnlyItsTag_data()
{
    // The expected matches are written out here because node would decode the bytes first and see
    // U+FFFD, which "." does take.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("matches");

    QTest::newRow("in the value") << QByteArray("<img src=\"a\xFF.png\">") << QByteArrayList{};
    QTest::newRow("cut-short sequence in the value") << QByteArray("<img src=\"a\xE2\x80.png\">") << QByteArrayList{};
    QTest::newRow("overlong form in the value") << QByteArray("<img src=\"a\xC0\xAF.png\">") << QByteArrayList{};
    // The FF byte ends the first tag before its attribute, so only the second tag is expected
    // although both stand on one line.
    QTest::newRow("before the attribute, then a tag")
        << QByteArray("<img\xFF src=\"a.png\"><img src=\"b.png\">") << QByteArrayList{"<img src=\"b.png\">"};
    QTest::newRow("before >, then a tag")
        << QByteArray("<img src=\"a.png\"\xFF><img src=\"b.png\">") << QByteArrayList{"<img src=\"b.png\">"};
    QTest::newRow("between two tags") << QByteArray("<img src=\"a.png\">\xFF<img src=\"b.png\">")
                                      << QByteArrayList{"<img src=\"a.png\">", "<img src=\"b.png\">"};
    QTest::newRow("before the tag") << QByteArray("\xE2<img src=\"a.png\">") << QByteArrayList{"<img src=\"a.png\">"};
}

void TestScanMatchesEcmascript::malformedByteEndsOnlyItsTag()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, matches);

    QByteArrayList found;
    // The bytes go in as they are, without Utf8::withReplacement; replacing them first would leave
    // nothing ill-formed to test. Group 0 is the whole match.
    PageScanner::forEachMatch(std::string_view(text.constData(), size_t(text.size())), [&](const TagMatch &match) {
        found.append(QByteArray(match.groups[0]->data(), qsizetype(match.groups[0]->size())));
    });
    QCOMPARE(found, matches);
}

void TestScanMatchesEcmascript::urlRuleAgreesWithNode_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("nodeAccepts");
    QTest::addColumn<QString>("nodeTrouble");

    // Many texts come in near pairs, so that a limit counted one off shows up: six against seven
    // letters after the dot, or hosts of 255, 256 and 257 letters. All must be valid UTF-8,
    // because dump throws on anything else.
    const std::string texts[] = {
        "",
        "http://example.com",
        "https://www.example.com/path?q=1&r=2#top",
        "HTTP://EXAMPLE.COM",
        "Http://example.com",
        "hTTps://example.com",
        "http://localhost:8080/x.png",
        "http://localhost",
        "http://a.b",
        "http://a.b_",
        "http://a.b_c",
        "http://a.(b)",
        "http://a.bcdefg",
        "http://a.bcdefgh",
        "http://a.bcdefgh.i",
        "http://a.123456",
        "http://.com",
        "http://..com",
        "http://user@host.com:80/",
        "http://%41.com",
        "http://a~b=c.d",
        "see http://x.y here",
        "a.php?u=http://x.com",
        "xhttp://a.b",
        "httpss://a.b",
        "//cdn.x/app.js",
        "ftp://x.com",
        "http:/x.com",
        "http//x.com",
        "https:///x.com",
        "http://é.com",
        "http://a.com/é",
        "http://a.cé",
        "http://a.c😀",
        "http://a\n.b",
        "http://a.b\nc",
        "http://a.b\u2028",
        "http://" + std::string(255, 'a') + ".com",
        "http://" + std::string(256, 'a') + ".com",
        "http://" + std::string(257, 'a') + ".com",
        "http://" + std::string(257, 'a') + ".b.com",
        "http://" + repeated("a.", 200) + "com",
        repeated("http://", 300) + "a.b",
    };
    // All texts go to node in one JSON array; it answers with one array of verdicts.
    json input = json::array();
    for (const std::string &text : texts) input.push_back(text);
    std::vector<QByteArray> printed;
    // The array is a single input, so a good run prints exactly one line and printed.at(0) exists.
    QString trouble = runNode({QStringLiteral("--url-rule")}, {QByteArray::fromStdString(input.dump())}, printed);
    json verdicts = json::array();
    if (trouble.isEmpty()) {
        try {
            verdicts = json::parse(printed.at(0).begin(), printed.at(0).end());
        } catch (const json::exception &error) {
            trouble = QString::fromUtf8(error.what());
        }
    }
    // The verdicts belong to the texts by position alone. One too few or too many would pair texts
    // with the wrong answers, so a different count is treated as trouble.
    if (trouble.isEmpty() && verdicts.size() != std::size(texts))
        trouble = QStringLiteral("node gave %1 verdicts for %2 texts").arg(verdicts.size()).arg(std::size(texts));

    for (size_t i = 0; i < std::size(texts); ++i) {
        const std::string &text = texts[i];
        // The size keeps long names apart: the hosts of 255, 256 and 257 letters share their first
        // 40 bytes but are named with 266, 267 and 268 bytes. The long texts are pure ASCII, so
        // the cut cannot split a character.
        std::string name = text.size() > 60 ? text.substr(0, 40) + "... (" + std::to_string(text.size()) + " bytes)" : text;
        if (name.empty()) name = "(empty)";
        // Line breaks are written out to keep each row name on one line. The search goes on from
        // the replaced spot, which now holds a backslash, so it cannot find the same break again.
        for (size_t at = name.find('\n'); at != std::string::npos; at = name.find('\n', at)) name.replace(at, 1, "\\n");
        // After trouble the array may be empty, and the short circuit keeps at(i) from throwing.
        // The false stored then is never compared, as the test stops at nodeTrouble first.
        const bool nodeAccepts = trouble.isEmpty() && verdicts.at(i).get<bool>();
        QTest::newRow(name.c_str()) << bytes(text) << nodeAccepts << trouble;
    }
}

void TestScanMatchesEcmascript::urlRuleAgreesWithNode()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, nodeAccepts);
    QFETCH(QString, nodeTrouble);
    QVERIFY2(nodeTrouble.isEmpty(), qPrintable(nodeTrouble));

    QCOMPARE(UrlRule::accepts(std::string_view(text.constData(), size_t(text.size()))), nodeAccepts);
}

// The guiless main sets up a QCoreApplication, so the tests run without a display. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestScanMatchesEcmascript)
#include "test_scan_matches_ecmascript.moc"
