/*
 * Checks how pages in various encodings are read, from the choice of an encoding up to the files a
 * capture leaves on disk. The table-driven tests feed raw bytes to the label lookup, the
 * detection, the decoder and the response transform; the two capture tests then run a
 * HomePageState against a local HTTP server. Qt Test runs a slot once per row of the slot with the
 * same name plus "_data", so the names and types in QFETCH must match that slot's columns. Rows
 * share no state: a capture row builds its own server, temporary folder and page state.
 */
#include <algorithm>
#include <iterator>
#include <set>
#include <filesystem>
#include <string>
#include <string_view>

#include <QTemporaryDir>
#include <QTest>

#include "data/network/http/response_body.h"
#include "platform/toolkit/given_folder_picker.h"
#include "support/await_task.h"
#include "support/test_files.h"
#include "support/test_http_server.h"
#include "text/encoding/encoding_labels.h"
#include "text/encoding/page_encoding.h"
#include "text/utf8.h"
#include "ui/screens/home/content_status.h"
#include "ui/screens/home/home_page_state.h"

namespace {

// UTF-8 text from a literal whose encoding the language fixes.
QByteArray utf8(std::u8string_view text)
{
    // char8_t is a type of its own, hence the cast. The size is passed along rather than found by
    // a search for a terminator, and the bytes are copied, so the result does not depend on the
    // literal.
    return QByteArray(reinterpret_cast<const char *>(text.data()), qsizetype(text.size()));
}

// Gives the bytes to functions that take a string_view, without copying. The array must outlive
// the view: a temporary is good only until the end of the full expression that makes it. The
// length travels with the view, so NUL bytes inside the data count.
std::string_view view(const QByteArray &bytes)
{
    return {bytes.constData(), size_t(bytes.size())};
}

bool isAscii(const QByteArray &bytes)
{
    // Where char is signed, a byte such as 0xE9 is negative and would pass as less than 0x80
    // without the cast. An empty array counts as ASCII.
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

// Pages in another encoding than UTF-8 are read in their own, as a browser
// reads them: their references reach the scan, the request and the disk as
// the characters they are, while index.html stays the bytes as served.
class TestPageEncoding : public QObject {
    Q_OBJECT

private slots:
    // The rows pin down which source wins: a byte order mark, then a known label in the content
    // type, then a meta near the start of the page, and UTF-8 when none of them names an encoding.
    // The expected value is the canonical name, not the label that was written.
    void encodingOfAPage_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("encoding");

        // A body of plain ASCII that declares nothing, so in the rows that use it alone the result
        // comes from the content type or the default.
        const QByteArray img = "<img src=\"a.png\">";
        const QByteArray html = "text/html";
        QTest::newRow("nothing declared") << img << html << QByteArray("UTF-8");
        QTest::newRow("no content type") << img << QByteArray() << QByteArray("UTF-8");
        QTest::newRow("utf-8 named") << img << QByteArray("text/html; charset=utf-8") << QByteArray("UTF-8");
        QTest::newRow("utf8 alias") << img << QByteArray("text/html; charset=UTF8") << QByteArray("UTF-8");
        QTest::newRow("iso-8859-1 read as windows-1252")
            << img << QByteArray("text/html; charset=iso-8859-1") << QByteArray("windows-1252");
        // The parameter's name matches in capitals, with white space before the semicolon and
        // around the equals sign, and the quotes are not part of the label.
        QTest::newRow("quoted, in capitals, spaced")
            << img << QByteArray("text/html ; Charset = \"ISO-8859-1\"") << QByteArray("windows-1252");
        QTest::newRow("latin1") << img << QByteArray("text/html;charset=latin1") << QByteArray("windows-1252");
        QTest::newRow("us-ascii") << img << QByteArray("text/html; charset=us-ascii") << QByteArray("windows-1252");
        QTest::newRow("iso-8859-9 read as windows-1254")
            << img << QByteArray("text/html; charset=iso-8859-9") << QByteArray("windows-1254");
        QTest::newRow("gb2312 read as GBK") << img << QByteArray("text/html; charset=gb2312") << QByteArray("GBK");
        QTest::newRow("shift_jis") << img << QByteArray("text/html; charset=shift_jis") << QByteArray("Shift_JIS");
        QTest::newRow("Shift_JIS alias sjis") << img << QByteArray("text/html; charset=SJIS") << QByteArray("Shift_JIS");
        QTest::newRow("windows-31j") << img << QByteArray("text/html; charset=windows-31j") << QByteArray("Shift_JIS");
        QTest::newRow("euc-jp") << img << QByteArray("text/html; charset=euc-jp") << QByteArray("EUC-JP");
        QTest::newRow("another parameter first")
            << img << QByteArray("text/html; q=1; charset=euc-jp") << QByteArray("EUC-JP");
        // A label that names nothing is treated as if no charset had been given: detection goes on
        // to the page, and here ends at the default. The next row has a meta for it to find.
        QTest::newRow("unknown label, nothing else") << img << QByteArray("text/html; charset=bogus")
                                                     << QByteArray("UTF-8");
        QTest::newRow("unknown label, then the page's meta")
            << QByteArray("<meta charset=\"shift_jis\">") + img << QByteArray("text/html; charset=bogus")
            << QByteArray("Shift_JIS");
        QTest::newRow("content type before meta")
            << QByteArray("<meta charset=\"shift_jis\">") + img << QByteArray("text/html; charset=utf-8")
            << QByteArray("UTF-8");
        QTest::newRow("meta charset") << QByteArray("<html><head><meta charset=\"windows-1252\">") + img << html
                                      << QByteArray("windows-1252");
        QTest::newRow("meta charset unquoted, in capitals")
            << QByteArray("<HEAD><META CHARSET=EUC-JP>") + img << html << QByteArray("EUC-JP");
        QTest::newRow("meta http-equiv")
            << QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">") + img << html
            << QByteArray("Shift_JIS");
        // The order of the two attributes does not matter, nor do single quotes, the case of the
        // http-equiv value or the closing slash.
        QTest::newRow("meta content before http-equiv")
            << QByteArray("<meta content='text/html;charset=iso-8859-1' http-equiv='content-type'/>") + img << html
            << QByteArray("windows-1252");
        // A content attribute carries a charset only together with http-equiv; alone, as in a
        // description meta, its text declares nothing.
        QTest::newRow("meta content without http-equiv")
            << QByteArray("<meta content=\"text/html; charset=shift_jis\">") + img << html << QByteArray("UTF-8");
        QTest::newRow("meta in a comment")
            << QByteArray("<!-- <meta charset=\"shift_jis\"> -->") + img << html << QByteArray("UTF-8");
        QTest::newRow("meta after a comment")
            << QByteArray("<!-- x --><meta charset=\"shift_jis\">") + img << html << QByteArray("Shift_JIS");
        // The meta here is text within a quoted attribute value. A plain byte search for "<meta"
        // would take it for a tag and answer Shift_JIS.
        QTest::newRow("meta inside another tag's attribute")
            << QByteArray("<div title=\"<meta charset=shift_jis>\">") + img << html << QByteArray("UTF-8");
        // An unknown label does not end the search: the first meta with a known one decides.
        QTest::newRow("meta of an unknown label, then a known one")
            << QByteArray("<meta charset=\"bogus\"><meta charset=\"euc-jp\">") + img << html << QByteArray("EUC-JP");
        // The meta is 26 bytes long, so 998 spaces put its closing ">" at byte 1024, the last one
        // looked at.
        QTest::newRow("meta ending at the 1024th byte")
            << QByteArray(998, ' ') + "<meta charset=\"shift_jis\">" << html << QByteArray("Shift_JIS");
        // With 1000 spaces the same tag runs to byte 1026. Its closing quote and ">" fall outside
        // the first 1024 bytes, and an unfinished tag declares nothing.
        QTest::newRow("meta cut by the 1024th byte")
            << QByteArray(1000, ' ') + "<meta charset=\"shift_jis\">" << html << QByteArray("UTF-8");
        // A meta that can be read byte by byte as ASCII cannot stand in a UTF-16 page, so the name
        // is taken as UTF-8. The content type is not second-guessed in this way: see the "utf-16
        // label" row.
        QTest::newRow("meta naming UTF-16") << QByteArray("<meta charset=\"utf-16\">") + img << html
                                            << QByteArray("UTF-8");
        QTest::newRow("byte order mark before the content type")
            << QByteArray("\xEF\xBB\xBF") + img << QByteArray("text/html; charset=iso-8859-1") << QByteArray("UTF-8");
        // The length is given because the body ends in a NUL: the bytes are FF FE 3C 00, a mark
        // and then "<" in little-endian order. Built from the literal alone, the array would stop
        // after three bytes.
        QTest::newRow("UTF-16 byte order mark") << QByteArray("\xFF\xFE<\0", 4) << html << QByteArray("UTF-16LE");
        QTest::newRow("utf-16 label is little-endian")
            << img << QByteArray("text/html; charset=utf-16") << QByteArray("UTF-16LE");
        // Only the labels browsers know: any other is no label at all.
        QTest::newRow("utf-7 is no label") << img << QByteArray("text/html; charset=utf-7") << QByteArray("UTF-8");
        // Together with the row before it, this shows that a rejected label in the content type
        // leaves the decision to the page instead of forcing UTF-8.
        QTest::newRow("utf-7 is no label, then the page's meta")
            << QByteArray("<meta charset=\"euc-jp\">") + img << QByteArray("text/html; charset=UTF-7")
            << QByteArray("EUC-JP");
        QTest::newRow("meta naming utf-7") << QByteArray("<meta charset=\"utf-7\">") + img << html
                                           << QByteArray("UTF-8");
        QTest::newRow("utf-32 is no label") << img << QByteArray("text/html; charset=utf-32") << QByteArray("UTF-8");
        QTest::newRow("meta naming utf-32") << QByteArray("<meta charset=\"utf-32\">") + img << html
                                            << QByteArray("UTF-8");
        // "replacement" is both a label and the name of an encoding, so it comes back as itself;
        // the labels of several retired encodings lead to it too.
        QTest::newRow("replacement") << img << QByteArray("text/html; charset=replacement")
                                     << QByteArray("replacement");
        QTest::newRow("iso-2022-kr is the replacement")
            << img << QByteArray("text/html; charset=ISO-2022-KR") << QByteArray("replacement");
        QTest::newRow("meta naming hz-gb-2312")
            << QByteArray("<meta charset=\"hz-gb-2312\">") + img << html << QByteArray("replacement");
        QTest::newRow("x-user-defined") << img << QByteArray("text/html; charset=x-user-defined")
                                        << QByteArray("x-user-defined");
        // The same label gives different results by source: x-user-defined from the content type,
        // as in the row above, but windows-1252 from a meta.
        QTest::newRow("meta naming x-user-defined is windows-1252")
            << QByteArray("<meta charset=\"x-user-defined\">") + img << html << QByteArray("windows-1252");
        QTest::newRow("iso-8859-16") << img << QByteArray("text/html; charset=iso-8859-16")
                                     << QByteArray("ISO-8859-16");
    }

    // Each label as the standard reads it: ASCII case, and ASCII white space
    // around it (space, tab, line feed, form feed, carriage return) do not
    // count; anything else makes it another label.
    void labelsAsBrowsersReadThem_data()
    {
        QTest::addColumn<QByteArray>("label");
        QTest::addColumn<QByteArray>("encoding"); // empty: no encoding

        QTest::newRow("utf-8") << QByteArray("utf-8") << QByteArray("UTF-8");
        QTest::newRow("in mixed case") << QByteArray("UtF-8") << QByteArray("UTF-8");
        QTest::newRow("white space around") << QByteArray(" \t\n\f\rutf-8 \t\n\f\r") << QByteArray("UTF-8");
        QTest::newRow("a vertical tab is no white space") << QByteArray("\vutf-8") << QByteArray();
        QTest::newRow("white space inside") << QByteArray("utf -8") << QByteArray();
        // Six bytes, the last of them a NUL. The explicit length keeps it in the label, and a
        // lookup that stopped at the NUL would wrongly find utf-8.
        QTest::newRow("a NUL after it") << QByteArray("utf-8\0", 6) << QByteArray();
        // Unicode lower-casing turns this character into a plain "k", which would make the label
        // koi8-r. Folding only A to Z leaves it unknown.
        QTest::newRow("a non-ASCII K") << QByteArray("\xE2\x84\xAAoi8-r") << QByteArray(); // KELVIN SIGN
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("white space only") << QByteArray(" \t ") << QByteArray();
        QTest::newRow("unicode-1-1-utf-8") << QByteArray("unicode-1-1-utf-8") << QByteArray("UTF-8");
        QTest::newRow("utf-7") << QByteArray("utf-7") << QByteArray();
        QTest::newRow("UTF7") << QByteArray("UTF7") << QByteArray();
        QTest::newRow("utf-32") << QByteArray("utf-32") << QByteArray();
        QTest::newRow("utf-32le") << QByteArray("utf-32le") << QByteArray();
        QTest::newRow("ucs-4") << QByteArray("ucs-4") << QByteArray();
        QTest::newRow("cesu-8") << QByteArray("cesu-8") << QByteArray();
        QTest::newRow("scsu") << QByteArray("scsu") << QByteArray();
        QTest::newRow("bocu-1") << QByteArray("bocu-1") << QByteArray();
        // Near misses matter as much as hits: general-purpose converters often accept more aliases
        // than browsers do, and a name like this one must still give no encoding.
        QTest::newRow("latin9 (only l9 is one)") << QByteArray("latin9") << QByteArray();
        QTest::newRow("l9") << QByteArray("l9") << QByteArray("ISO-8859-15");
        QTest::newRow("cp936 (no label of GBK)") << QByteArray("cp936") << QByteArray();
        QTest::newRow("ebcdic cp037") << QByteArray("cp037") << QByteArray();
        QTest::newRow("latin1") << QByteArray("latin1") << QByteArray("windows-1252");
        QTest::newRow("ascii") << QByteArray("ASCII") << QByteArray("windows-1252");
        QTest::newRow("us-ascii") << QByteArray("us-ascii") << QByteArray("windows-1252");
        QTest::newRow("iso-8859-1") << QByteArray("iso-8859-1") << QByteArray("windows-1252");
        // Some labels lead to a superset with a different name, so the expected value cannot be
        // worked out from the label's spelling.
        QTest::newRow("iso-8859-11") << QByteArray("iso-8859-11") << QByteArray("windows-874");
        QTest::newRow("utf-16") << QByteArray("utf-16") << QByteArray("UTF-16LE");
        QTest::newRow("unicodefffe") << QByteArray("unicodefffe") << QByteArray("UTF-16BE");
        QTest::newRow("ks_c_5601-1987") << QByteArray("ks_c_5601-1987") << QByteArray("EUC-KR");
        QTest::newRow("big5-hkscs") << QByteArray("big5-hkscs") << QByteArray("Big5");
        QTest::newRow("logical") << QByteArray("logical") << QByteArray("ISO-8859-8-I");
        QTest::newRow("visual") << QByteArray("visual") << QByteArray("ISO-8859-8");
        QTest::newRow("x-mac-ukrainian") << QByteArray("x-mac-ukrainian") << QByteArray("x-mac-cyrillic");
        QTest::newRow("866") << QByteArray("866") << QByteArray("IBM866");
        QTest::newRow("replacement") << QByteArray("replacement") << QByteArray("replacement");
        QTest::newRow("csiso2022kr") << QByteArray("csiso2022kr") << QByteArray("replacement");
        QTest::newRow("hz-gb-2312") << QByteArray("hz-gb-2312") << QByteArray("replacement");
        QTest::newRow("iso-2022-cn") << QByteArray("iso-2022-cn") << QByteArray("replacement");
        QTest::newRow("iso-2022-cn-ext") << QByteArray("iso-2022-cn-ext") << QByteArray("replacement");
        QTest::newRow("iso-2022-kr") << QByteArray("iso-2022-kr") << QByteArray("replacement");
        QTest::newRow("x-user-defined") << QByteArray("X-User-Defined") << QByteArray("x-user-defined");
    }

    // An unknown label must give an empty name. The rows write that as a null QByteArray, which
    // compares equal to an empty one.
    void labelsAsBrowsersReadThem()
    {
        QFETCH(QByteArray, label);
        QFETCH(QByteArray, encoding);
        QCOMPARE(QByteArray::fromStdString(PageEncoding::named(view(label))), encoding);
    }

    // The whole table: each label, in any case, names its encoding, which a
    // decoder here reads; and the table holds each label once, in order.
    void everyLabelNamesADecodableEncoding()
    {
        // The sizes here and below are fixed on purpose: an entry dropped or added by accident
        // fails the test, and a deliberate change to the table must update them.
        QCOMPARE(std::size(EncodingLabels::all), size_t(228));
        // Holds views into the table, not copies, and drops repeats, so its final size is the
        // number of distinct encodings.
        std::set<std::string_view> encodings;
        for (const EncodingLabels::Label &entry : EncodingLabels::all) {
            // The label is built from its explicit length, while the encoding names below are read
            // up to a terminating NUL, so they must be terminated as string literals are.
            const QByteArray label(entry.label.data(), qsizetype(entry.label.size()));
            QCOMPARE(QByteArray::fromStdString(PageEncoding::named(view(label))), QByteArray(entry.encoding.data()));
            // The temporary from toUpper() lives until the comparison's full expression ends,
            // which is long enough for the view into it.
            QCOMPARE(QByteArray::fromStdString(PageEncoding::named(view(label.toUpper()))),
                     QByteArray(entry.encoding.data()));
            encodings.insert(entry.encoding);
        }
        // 228 labels share 40 encodings, so most names are reached through several labels.
        QCOMPARE(encodings.size(), size_t(40));
        // Starts at 1 because each entry is compared with the one before it. The strict "<" proves
        // two things at once: the labels are sorted by byte value, and no two are equal.
        for (size_t i = 1; i < std::size(EncodingLabels::all); ++i)
            QVERIFY(EncodingLabels::all[i - 1].label < EncodingLabels::all[i].label);
    }

    // Only the name is checked here, from the body and the raw content type value; decoding with
    // that name is tested separately.
    void encodingOfAPage()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, encoding);
        QCOMPARE(QByteArray::fromStdString(PageEncoding::of(view(body), view(contentType))), encoding);
    }

    // Expected texts are UTF-8. Bodies are raw bytes, and where a hex escape is followed by a
    // character that is itself a hex digit, the literal is split so that the escape does not
    // swallow it.
    void decodedToUtf8_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("text");

        const QByteArray replacement = utf8(u8"\uFFFD");
        QTest::newRow("windows-1252") << QByteArray("windows-1252") << QByteArray("caf\xE9 \x80") << utf8(u8"café €");
        // The byte 5C appears twice: as the second half of 95 5C it belongs to 表, and alone after
        // the space it is a real backslash. A decoder that looks at single bytes would confuse the
        // two.
        QTest::newRow("Shift_JIS with a 0x5C second byte")
            << QByteArray("Shift_JIS") << QByteArray("\x95\x5C\x8E\x86 \\") << utf8(u8"表紙 \\");
        QTest::newRow("Shift_JIS half-width katakana") << QByteArray("Shift_JIS") << QByteArray("\xB1") << utf8(u8"ｱ");
        // A0 begins no character in Shift_JIS. It becomes one U+FFFD, and the "b" after it must
        // survive, not be taken as a second byte.
        QTest::newRow("Shift_JIS malformed") << QByteArray("Shift_JIS") << QByteArray("a\xA0" "b")
                                             << "a" + replacement + "b";
        // A NUL is a valid character in windows-1252, yet it comes out as U+FFFD, so the decoded
        // text holds no NUL that could cut a string short.
        QTest::newRow("NUL") << QByteArray("windows-1252") << QByteArray("a\0b", 3) << "a" + replacement + "b";
        QTest::newRow("EUC-JP") << QByteArray("EUC-JP") << QByteArray("\xC9\xBD.png") << utf8(u8"表.png");
        // FF FE is consumed and does not appear as U+FEFF in the text; the remaining four bytes
        // are "a" and "é" at two bytes each.
        QTest::newRow("UTF-16LE with its byte order mark")
            << QByteArray("UTF-16LE") << QByteArray("\xFF\xFE" "a\0\xE9\0", 6) << utf8(u8"aé");
        // One character or two of each encoding, as browsers read them.
        const auto each = [](const char *encoding, const QByteArray &bytes, std::u8string_view text) {
            // The row is named after the encoding and the first eight bytes in hex, which tells
            // apart rows of one encoding and keeps the name short for the 200 KiB body. Bytes
            // passed as a bare literal end at the first NUL, so the rows that contain one pass a
            // QByteArray with its length.
            QTest::addRow("%s %s", encoding, bytes.left(8).toHex(' ').constData()) << QByteArray(encoding) << bytes << utf8(text);
        };
        each("IBM866", "\xE9", u8"\u0449");
        each("ISO-8859-2", "\xE9", u8"\u00E9");
        each("ISO-8859-3", "\xE9", u8"\u00E9");
        each("ISO-8859-4", "\xE9", u8"\u00E9");
        each("ISO-8859-5", "\xE9", u8"\u0449");
        each("ISO-8859-6", "\xC9", u8"\u0629");
        each("ISO-8859-7", "\xE9", u8"\u03B9");
        each("ISO-8859-8", "\xE9", u8"\u05D9");
        // The same byte and result as ISO-8859-8: the two differ in the order in which text is
        // laid out, not in how bytes map to characters.
        each("ISO-8859-8-I", "\xE9", u8"\u05D9");
        each("ISO-8859-10", "\xE9", u8"\u00E9");
        each("ISO-8859-13", "\xE9", u8"\u00E9");
        each("ISO-8859-14", "\xE9", u8"\u00E9");
        each("ISO-8859-15", "\xA4", u8"\u20AC");
        each("ISO-8859-16", "\xAA\xE9\x80", u8"\u0218\u00E9\u0080");
        each("KOI8-R", "\xE9", u8"\u0418");
        each("KOI8-U", "\xA4\xAE\xBE", u8"\u0454\u045E\u040E");
        each("macintosh", "\x8E", u8"\u00E9");
        each("windows-874", "\xE9", u8"\u0E49");
        each("windows-1250", "\x80\xE9", u8"\u20AC\u00E9");
        each("windows-1251", "\x80\xE9", u8"\u0402\u0439");
        // Bytes 81 and 8D have no printable character in windows-1252. They come out as the
        // control characters of the same number, not as U+FFFD.
        each("windows-1252", "\x81\x8D", u8"\u0081\u008D");
        each("windows-1253", "\x80\xE9", u8"\u20AC\u03B9");
        each("windows-1254", "\x80\xE9", u8"\u20AC\u00E9");
        each("windows-1255", "\x80\xE9", u8"\u20AC\u05D9");
        each("windows-1256", "\x80\xE9", u8"\u20AC\u00E9");
        each("windows-1257", "\x80\xE9", u8"\u20AC\u00E9");
        each("windows-1258", "\x80\xE9", u8"\u20AC\u00E9");
        each("x-mac-cyrillic", "\xE9", u8"\u0439");
        each("GBK", "\xB1\xED", u8"\u8868");
        each("GBK", "\x81\x30\x81\x30", u8"\u0080"); // read by the gb18030 decoder
        each("gb18030", "\x81\x30\x81\x30", u8"\u0080");
        each("Big5", "\xAA\xED", u8"\u8868");
        each("Big5", "\x89\x40", u8"\U0002A3A9"); // Hong Kong's part of it
        each("EUC-JP", "\xC9\xBD", u8"\u8868");
        // The escape ESC $ B switches to two-byte characters and ESC ( B back to ASCII. Between
        // them "I=" is 49 3D, the same code as C9 BD in the EUC-JP row with the high bits cleared,
        // so both give 表.
        each("ISO-2022-JP", "\x1B$BI=\x1B(B", u8"\u8868");
        each("Shift_JIS", "\x95\x5C", u8"\u8868");
        each("EUC-KR", "\xB0\xA1", u8"\uAC00");
        each("EUC-KR", "\x81\x41", u8"\uAC02"); // windows-949's part of it
        each("UTF-16BE", QByteArray("\0\xE9", 2), u8"\u00E9");
        // ASCII stays as it is, and a byte from 80 up maps to U+F700 plus its value: E9 gives
        // U+F7E9.
        each("x-user-defined", "a\x80\xE9\xFF", u8"a\uF780\uF7E9\uF7FF");
        each("x-user-defined", QByteArray("\0", 1), u8"\uFFFD");
        // The replacement encoding reads a whole body, whatever it holds, as
        // one U+FFFD; and nothing as nothing.
        each("replacement", "<img src=\"a.png\">\n<script src=\"b.js\">", u8"\uFFFD");
        // Larger than three pieces of 64 KiB, to show that the single U+FFFD is written once per
        // body and not once per piece.
        each("replacement", QByteArray(200 * 1024, 'x'), u8"\uFFFD");
        each("replacement", "", u8"");
        // Decoded in pieces: a character across a piece's end stays whole.
        QTest::newRow("a character across a piece's end")
            << QByteArray("Shift_JIS") << QByteArray(64 * 1024 - 1, 'a') + "\x95\x5C"
            << QByteArray(64 * 1024 - 1, 'a') + utf8(u8"表");
    }

    // In the last row 65535 letters put 95 at byte 65536, the end of the first 64 KiB, and 5C at
    // the start of the next. The decoder must carry the half character over, or 表 would turn into
    // U+FFFD and a backslash.
    void decodedToUtf8()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, text);
        const std::string decoded = PageEncoding::decoded(view(body), view(encoding));
        QCOMPARE(QByteArray::fromStdString(decoded), text);
        // Holds for malformed input as well: whatever the body contains, later steps receive
        // well-formed UTF-8.
        QVERIFY(Utf8::isValid(decoded));
    }

    // The page's text for the scan, and the bytes as served beside it only
    // when they differ from that text.
    void pageTextAndBytesAsServed_data()
    {
        // bytesKept says whether the original body must be returned beside the text. When it is
        // false, the text already equals the body byte for byte.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("bytesKept");

        QTest::newRow("UTF-8") << utf8(u8"<img src=\"café.png\">") << QByteArray("text/html; charset=utf-8")
                               << utf8(u8"<img src=\"café.png\">") << false;
        // The encoding is UTF-8, but the repair of E9 to U+FFFD cannot be undone, so the original
        // bytes have to be kept.
        QTest::newRow("malformed UTF-8") << QByteArray("caf\xE9") << QByteArray("text/html") << utf8(u8"caf\uFFFD")
                                         << true;
        QTest::newRow("Latin-1") << QByteArray("caf\xE9") << QByteArray("text/html; charset=iso-8859-1")
                                 << utf8(u8"café") << true;
        // C3 A9 would be "é" in UTF-8. The declared charset decides, not whether the bytes happen
        // to be valid, so two characters come out and the text differs from the body.
        QTest::newRow("Latin-1 that is valid UTF-8 too")
            << QByteArray("\xC3\xA9") << QByteArray("text/html; charset=iso-8859-1") << utf8(u8"Ã©") << true;
        // Not the encoding's name but the comparison of text and bytes decides: ASCII decodes to
        // itself, so there is nothing to keep.
        QTest::newRow("Latin-1, all ASCII") << QByteArray("cafe") << QByteArray("text/html; charset=iso-8859-1")
                                            << QByteArray("cafe") << false;
        QTest::newRow("Shift_JIS by meta")
            << QByteArray("<meta charset=shift_jis>\x95\x5C") << QByteArray("text/html")
            << QByteArray("<meta charset=shift_jis>") + utf8(u8"表") << true;
        // The body is a JSON string, so the expected text has lost its quotes. E9 gives U+FFFD;
        // had the charset been honoured it would be "é".
        QTest::newRow("JSON type is UTF-8 whatever its charset")
            << QByteArray("\"caf\xE9\"") << QByteArray("text/json; charset=iso-8859-1") << utf8(u8"caf\uFFFD")
            << true;
    }

    void pageTextAndBytesAsServed()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, text);
        QFETCH(bool, bytesKept);
        const ResponseBody::Transformed page = ResponseBody::transform(
            body.toStdString(), ResponseForm::plain, view(contentType), ResponseBody::JsonDecoded::scalars);
        // Checked before the value is read as a string below; on failure QVERIFY leaves the test
        // function at once.
        QVERIFY(page.data.is_string());
        QCOMPARE(QByteArray::fromStdString(page.data.get<std::string>()), text);
        // An empty undecodedBody is how the result says that text and bytes are the same.
        QCOMPARE(QByteArray::fromStdString(page.undecodedBody), bytesKept ? body : QByteArray());
    }

    // What the scan lists is what a browser reads: no reference hidden in an
    // encoding browsers do not read, nothing at all from a page in the
    // replacement encoding (which is still saved as served).
    void captureListsWhatBrowsersRead_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QStringList>("listed");

        // If UTF-7 were honoured, this paragraph would turn into a second image and b.png would be
        // listed too.
        const QByteArray hidden = "<p>+ADw-img src=+ACI-b.png+ACI-+AD4-</p>\n"; // <img src="b.png"> in UTF-7
        const QByteArray plain = "<img src=\"a.png\">\n";
        QTest::newRow("utf-7 named by the server") << QByteArray("text/html; charset=utf-7") << hidden + plain
                                                   << QStringList{"a.png"};
        QTest::newRow("utf-7 named by a meta")
            << QByteArray("text/html") << "<meta charset=\"UTF-7\">\n" + hidden + plain << QStringList{"a.png"};
        // Read as UTF-32, these ASCII bytes would form no tag and nothing would be listed. Since
        // the label is unknown, the page falls back to UTF-8 and a.png is found.
        QTest::newRow("utf-32") << QByteArray("text/html; charset=utf-32") << plain << QStringList{"a.png"};
        // The scan sees a single U+FFFD in place of the page, so there is no tag left to find a
        // reference in.
        QTest::newRow("replacement") << QByteArray("text/html; charset=replacement") << plain << QStringList{};
        QTest::newRow("iso-2022-kr") << QByteArray("text/html; charset=iso-2022-kr") << plain << QStringList{};
        QTest::newRow("iso-2022-cn named by a meta")
            << QByteArray("text/html") << "<meta charset=\"iso-2022-cn\">\n" + plain << QStringList{};
        QTest::newRow("x-user-defined") << QByteArray("text/html; charset=x-user-defined")
                                        << QByteArray("<img src=\"\xE9.png\">\n")
                                        << QStringList{QString::fromUtf8(utf8(u8"\uF7E9.png"))};
        QTest::newRow("latin1") << QByteArray("text/html; charset=latin1") << QByteArray("<img src=\"\x80.png\">\n")
                                << QStringList{QString::fromUtf8(utf8(u8"\u20AC.png"))};
        // The white space sits inside the quotes, so it reaches the label lookup and must be
        // trimmed there. ASCII then means windows-1252, where 80 is the euro sign.
        QTest::newRow("ascii in capitals, spaced")
            << QByteArray("text/html; charset=\" \tASCII\t \"") << QByteArray("<img src=\"\x80.png\">\n")
            << QStringList{QString::fromUtf8(utf8(u8"\u20AC.png"))};
        QTest::newRow("an unknown label") << QByteArray("text/html; charset=x-bogus")
                                          << QByteArray("<img src=\"\xC3\xA9.png\">\n")
                                          << QStringList{QString::fromUtf8(utf8(u8"\u00E9.png"))};
    }

    // Runs only the first step of a capture: getContent() fetches the page, lists its references
    // and saves index.html, while the references themselves are not downloaded.
    void captureListsWhatBrowsersRead()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, page);
        QFETCH(QStringList, listed);

        TestHttpServer server;
        QVERIFY(server.isListening());
        server.route("/page.html", TestHttpServer::withType(contentType, page));
        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        // A path inside the temporary folder that the test does not create itself; the saved copy
        // is looked for there afterwards.
        const QString chosen = temporary.filePath(QStringLiteral("copy"));
        HomePageState state(std::make_shared<GivenFolderPicker>(chosen.toStdString()));
        state.urlController.setText(server.url(QStringLiteral("/page.html")));
        awaitTask(state.getContent());

        QStringList references;
        // Collects the listed paths as text, to be compared with the expected list in the same
        // order.
        for (const auto &entry : state.contentMap.value())
            references << QString::fromStdString(std::string(*entry.key->path()));
        QCOMPARE(references, listed);
        // Compared with the raw bytes the server sent, so this also proves that neither a decoded
        // text nor a lone U+FFFD was written in place of the page.
        QCOMPARE(contentOf(chosen + QStringLiteral("/index.html")), page);
        QCOMPARE(server.requests().size(), 1); // nothing fetched of what was not listed
    }

    void captureReadsThePageInItsEncoding_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("reference"); // the reference as a UTF-8 path

        QTest::newRow("Latin-1 named by the server")
            << QByteArray("text/html; charset=iso-8859-1") << QByteArray("<p>caf\xE9</p><img src=\"caf\xE9.png\">")
            << utf8(u8"café.png");
        QTest::newRow("windows-1252 named by a meta")
            << QByteArray("text/html") << QByteArray("<meta charset=\"windows-1252\"><img src=\"\x80uro.png\">")
            << utf8(u8"€uro.png");
        // 表 is 0x95 0x5C: read as UTF-8 its second byte would be a "\".
        QTest::newRow("Shift_JIS named by the server")
            << QByteArray("text/html; charset=Shift_JIS")
            << QByteArray("<img src=\"\x89\xE6\x91\x9C/\x95\x5C\x8E\x86.png\">") << utf8(u8"画像/表紙.png");
        // ソ is 83 5C, again with a backslash value as its second byte, and ー is 81 5B, which ends
        // in "[". The meta is the only hint, since the content type has no charset.
        QTest::newRow("Shift_JIS named by an http-equiv meta")
            << QByteArray("text/html")
            << QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=shift_jis\">\n"
                          "<script src=\"\x83\x5C\x81\x5B\x83\x58.js\"></script>")
            << utf8(u8"ソース.js");
    }

    // Follows one reference through the whole capture: listed, requested, stored.
    void captureReadsThePageInItsEncoding()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, reference);

        TestHttpServer server;
        QVERIFY(server.isListening());
        // The page lies under /site/, so a relative reference must resolve to /site/ plus its
        // path, not to the server's root.
        server.route("/site/page.html", TestHttpServer::withType(contentType, page));
        const QByteArray asset = "asset bytes";
        // Answers whatever has no route. The asset is served only if the percent-decoded path is
        // exactly the UTF-8 reference: caf%C3%A9.png matches, while caf%E9.png, the page's own
        // byte, gets a 404.
        server.setFallback([&](const TestHttpRequest &request) {
            if (QByteArray::fromPercentEncoding(request.path()) == "/site/" + reference)
                return TestHttpServer::withType("application/octet-stream", asset);
            return TestHttpServer::withType("text/plain", "not found", 404, "Not Found");
        });

        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        const QString chosen = temporary.filePath(QStringLiteral("copy"));
        HomePageState state(std::make_shared<GivenFolderPicker>(chosen.toStdString()));
        state.urlController.setText(server.url(QStringLiteral("/site/page.html")));
        // The order matters: getContent() fills contentMap, and downloadContent() then fetches
        // what is listed there.
        awaitTask(state.getContent());
        awaitTask(state.downloadContent());

        // Listed once, under the reference's own characters, and downloaded.
        QCOMPARE(state.contentMap.value().size(), size_t(1));
        for (const auto &entry : state.contentMap.value()) {
            QCOMPARE(QByteArray::fromStdString(std::string(*entry.key->path())), reference);
            QCOMPARE(contentStatusName(entry.status), std::string_view("success"));
        }

        // Requested as UTF-8 percent-encoding: only ASCII goes out, no "\"
        // and no replacement character.
        const QList<TestHttpRequest> requests = server.requests();
        // One request for the page and one for its reference. This must come before requests[1] is
        // read, as a failed comparison returns and avoids an index out of range.
        QCOMPARE(requests.size(), 2);
        // The target is kept undecoded for the next checks, because decoding would hide how the
        // characters were escaped.
        const QByteArray target = requests[1].target;
        QVERIFY2(isAscii(target), target.constData());
        // Looks for the backslash both raw and escaped; lower-casing covers %5C and %5c alike. It
        // would appear if the second byte of 表 had been read as a character of its own.
        QVERIFY2(!target.contains('\\') && !target.toLower().contains("%5c"), target.constData());
        // EF BF BD is U+FFFD in UTF-8, the trace of a reference that was decoded in the wrong
        // encoding before it was requested.
        QVERIFY2(!target.toUpper().contains("%EF%BF%BD"), target.constData());
        QCOMPARE(QByteArray::fromPercentEncoding(requests[1].path()), "/site/" + reference);

        // Stored under its UTF-8 name inside the folder; the page as served.
        const std::filesystem::path stored =
            std::filesystem::path(chosen.toStdString()) / std::u8string(reference.begin(), reference.end());
        // The path is built from a u8string, which std::filesystem reads as UTF-8 whatever the
        // platform's narrow encoding is. A slash in the reference, as in 画像/表紙.png, means a
        // subfolder that the capture must have created.
        QVERIFY2(std::filesystem::is_regular_file(stored), reference.constData());
        QCOMPARE(contentOf(QString::fromUtf8(reference).prepend(chosen + '/')), asset);
        // Although the scan worked on decoded text, the saved page must still match the original
        // bytes, so that its own charset declaration stays true.
        QCOMPARE(contentOf(chosen + QStringLiteral("/index.html")), page);
    }
};

// Provides main() with a QCoreApplication, so no display is needed. The .moc include after it is
// required because a class with Q_OBJECT is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestPageEncoding)
#include "test_page_encoding.moc"
