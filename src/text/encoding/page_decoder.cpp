#include "text/encoding/page_decoder.h"

#include <utility>

#include <QByteArray>
#include <QString>

#include "text/encoding/page_encoding.h"
#include "text/utf8.h"

namespace {

// The name Qt's decoders know an encoding by, for those that browsers read
// as a larger one.
const char *decoderName(const std::string &encoding)
{
    if (encoding == "GBK") return "GB18030";
    if (encoding == "Big5") return "Big5-HKSCS";
    if (encoding == "EUC-KR") return "windows-949";
    if (encoding == "ISO-8859-8-I") return "ISO-8859-8"; // the same characters, read in logical order
    return encoding.c_str();
}

} // namespace

PageDecoder::PageDecoder(std::string encoding)
    : m_singleByte(SingleByteDecoder::of(encoding))
{
    if (PageEncoding::isUtf8(encoding)) {
        m_kind = Kind::utf8;
    } else if (encoding == "replacement") {
        m_kind = Kind::replacement;
    } else if (m_singleByte) {
        m_kind = Kind::singleByte;
    } else {
        m_decoder = QStringDecoder(decoderName(encoding), QStringDecoder::Flag::ConvertInvalidToNull);
        // A line feed is a whole character in every encoding that is not
        // UTF-16, never part of another one.
        m_byLines = !encoding.starts_with("UTF-16");
        if (!m_decoder.isValid()) m_kind = Kind::utf8;
    }
}

void PageDecoder::decode(std::string_view piece, const Deliver &deliver)
{
    if (piece.empty()) return;
    switch (m_kind) {
    case Kind::utf8: decodeUtf8(piece, deliver); return;
    case Kind::replacement:
        // The whole body is one malformed sequence: nothing of it is read.
        if (!std::exchange(m_replaced, true)) deliver("\xEF\xBF\xBD");
        return;
    case Kind::singleByte:
        m_text.clear();
        m_singleByte->decode(piece, m_text);
        deliver(m_text);
        return;
    case Kind::qt: decodeOther(piece, deliver); return;
    }
}

void PageDecoder::decodeUtf8(std::string_view piece, const Deliver &deliver)
{
    if (!m_pending.empty()) {
        // The cut character, mended with what it needs of this piece (a
        // sequence is at most four bytes), or found malformed.
        const size_t held = m_pending.size();
        std::string joined = m_pending;
        joined.append(piece.substr(0, 3));
        const size_t taken = Utf8::fittingLength(joined, 0);
        const size_t length = Utf8::leadOf(joined[0]).length;
        if (taken < length && taken == joined.size()) {
            m_pending = std::move(joined); // the piece was only more of it
            return;
        }
        m_pending.clear();
        deliver(taken == length ? std::string_view(joined).substr(0, taken) : std::string_view("\xEF\xBF\xBD"));
        piece.remove_prefix(taken - held);
    }
    const size_t cut = Utf8::wholeCharactersLength(piece);
    const std::string_view whole = piece.substr(0, cut);
    if (!whole.empty()) {
        if (Utf8::isValid(whole)) {
            deliver(whole);
        } else {
            m_text = Utf8::withReplacement(whole);
            deliver(m_text);
        }
    }
    m_pending.assign(piece.substr(cut));
}

void PageDecoder::decodeOther(std::string_view piece, const Deliver &deliver)
{
    if (!m_byLines) {
        decodeWhole(piece, deliver);
        return;
    }
    // Whole lines only: a malformed sequence is read the same wherever the
    // pieces are cut only when the decoder sees it with what follows it.
    const size_t end = piece.rfind('\n');
    if (end == std::string_view::npos) {
        m_line.append(piece);
        return;
    }
    if (m_line.empty()) {
        decodeWhole(piece.substr(0, end + 1), deliver);
    } else {
        m_line.append(piece.substr(0, end + 1));
        decodeWhole(m_line, deliver);
        m_line.clear();
    }
    m_line.assign(piece.substr(end + 1));
}

void PageDecoder::decodeWhole(std::string_view piece, const Deliver &deliver)
{
    QString characters = m_highSurrogate + m_decoder.decode(QByteArrayView(piece.data(), qsizetype(piece.size())));
    m_highSurrogate.clear();
    // A character beyond the first plane whose second half is still to come.
    if (!characters.isEmpty() && characters.back().isHighSurrogate()) {
        m_highSurrogate = characters.back();
        characters.chop(1);
    }
    deliverUtf8(characters, deliver);
}

void PageDecoder::deliverUtf8(QString characters, const Deliver &deliver)
{
    characters.replace(QChar(u'\0'), QChar(QChar::ReplacementCharacter));
    const QByteArray utf8 = characters.toUtf8();
    if (!utf8.isEmpty()) deliver(std::string_view(utf8.constData(), size_t(utf8.size())));
}

void PageDecoder::finish(const Deliver &deliver)
{
    if (!m_line.empty()) decodeWhole(std::exchange(m_line, std::string()), deliver);
    if (!m_highSurrogate.isEmpty()) deliverUtf8(std::exchange(m_highSurrogate, QString()), deliver);
    if (m_pending.empty()) return;
    m_text = Utf8::withReplacement(m_pending);
    m_pending.clear();
    deliver(m_text);
}
