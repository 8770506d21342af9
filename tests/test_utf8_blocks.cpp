// The 32-byte validation must answer as the sequence-by-sequence one does
// wherever a sequence falls: inside a block, across two, or cut by the end.

#include <array>
#include <initializer_list>
#include <string>

#include <QTest>

#include "text/processor_features.h"
#include "text/utf8.h"
#include "text/utf8_avx2.h"

namespace {

// Bytes at the edges of every range the rules tell apart.
constexpr std::array<unsigned char, 22> edges = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                                 0xC2, 0xDF, 0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF3, 0xF4, 0xF5, 0xFF};

std::string bytes(std::initializer_list<unsigned char> values)
{
    std::string text;
    for (const unsigned char value : values) text += char(value);
    return text;
}

QByteArray shown(const std::string &text)
{
    return QByteArray(text.data(), qsizetype(text.size())).toHex(' ');
}

} // namespace

class TestUtf8Blocks : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        if (!ProcessorFeatures::hasAvx2()) QSKIP("this processor has no AVX2");
    }

    // Every sequence of one to four edge bytes, placed across the boundary
    // of two blocks at each offset, and at the very end of the text.
    void everyShortSequenceAtEveryBoundary()
    {
        std::string sequence;
        const auto tryAll = [&] {
            for (size_t start = 28; start <= 33; ++start) {
                std::string text(70, 'a');
                text.replace(start, sequence.size(), sequence);
                const bool expected = Utf8::isValidEachByte(text);
                if (Utf8Avx2::isValid(text) != expected) QFAIL(shown(text).constData());
            }
            for (const size_t length : {size_t(32), size_t(33), size_t(64), size_t(65)}) {
                std::string text(length - sequence.size(), 'a');
                text += sequence;
                if (Utf8Avx2::isValid(text) != Utf8::isValidEachByte(text)) QFAIL(shown(text).constData());
            }
        };
        for (const unsigned char a : edges) {
            for (const unsigned char b : edges) {
                for (const unsigned char c : edges) {
                    for (const unsigned char d : edges) {
                        sequence = bytes({a, b, c, d});
                        tryAll();
                    }
                    sequence = bytes({a, b, c});
                    tryAll();
                }
                sequence = bytes({a, b});
                tryAll();
            }
            sequence = bytes({a});
            tryAll();
        }
    }

    // A long mixed text, valid as it stands, with one byte changed to each
    // value at each place.
    void oneByteChangedInMixedText()
    {
        const std::string paragraph = "Grüße, déjà vu, naïve café — 東京 ✓ 🎉 plain words between them ";
        const std::string text = paragraph + paragraph + paragraph;
        QVERIFY(Utf8Avx2::isValid(text));
        for (size_t at = 0; at < text.size(); ++at) {
            for (int value = 0; value < 256; ++value) {
                std::string changed = text;
                changed[at] = char(value);
                if (Utf8Avx2::isValid(changed) != Utf8::isValidEachByte(changed)) QFAIL(shown(changed).constData());
            }
        }
    }

    void emptyAndShortTexts()
    {
        QVERIFY(Utf8Avx2::isValid(""));
        QVERIFY(Utf8Avx2::isValid("é"));
        QVERIFY(!Utf8Avx2::isValid("\xC3"));
        QVERIFY(!Utf8Avx2::isValid("\xED\xA0\x80"));
        QVERIFY(Utf8Avx2::isValid("\xF4\x8F\xBF\xBF"));
        QVERIFY(!Utf8Avx2::isValid("\xF4\x90\x80\x80"));
    }
};

QTEST_APPLESS_MAIN(TestUtf8Blocks)
#include "test_utf8_blocks.moc"
