#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QString>
#include <QStringDecoder>

#include "text/encoding/single_byte_decoder.h"

// Decodes a page to UTF-8 text piece by piece as its body arrives, giving
// exactly the text that decoding the whole body at once gives, whatever the
// pieces: UTF-8 with every malformed sequence replaced
// (Utf8::withReplacement); the replacement encoding as one U+FFFD for the
// whole body, however long; ISO-8859-16, KOI8-U and x-user-defined through
// SingleByteDecoder; any other encoding through Qt's decoder (GBK through
// its gb18030 decoder, Big5 as Big5-HKSCS, EUC-KR as windows-949, as
// browsers read them), with a malformed sequence or a NUL as U+FFFD; an
// encoding that Qt cannot decode here as UTF-8. Each piece of text handed
// on ends on a whole character: a character cut at a piece's end is held
// until the rest of it comes. An encoding that Qt reads, UTF-16 aside, is
// decoded a line at a time, as a malformed sequence only reads the same
// when its decoder sees what follows it in one go: the line under way is
// held. Holds no more than that.
//     PageDecoder decoder(PageEncoding::of(start, contentType));
//     decoder.decode(piece, deliver);   // as often as pieces come
//     decoder.finish(deliver);
class PageDecoder {
public:
    // Called with the decoded text, in order; a view valid only during the call.
    using Deliver = std::function<void(std::string_view text)>;

    // `encoding` is an encoding's name as PageEncoding gives it.
    explicit PageDecoder(std::string encoding);

    void decode(std::string_view piece, const Deliver &deliver);
    // What the end of the body leaves: a UTF-8 sequence cut short becomes
    // U+FFFD. (The bytes of a character cut short in another encoding are
    // dropped.)
    void finish(const Deliver &deliver);

private:
    void decodeUtf8(std::string_view piece, const Deliver &deliver);
    void decodeOther(std::string_view piece, const Deliver &deliver);
    void decodeWhole(std::string_view piece, const Deliver &deliver);
    static void deliverUtf8(QString characters, const Deliver &deliver);

    enum class Kind { utf8, replacement, singleByte, qt };

    Kind m_kind = Kind::qt;
    bool m_byLines = false; // another encoding is decoded a line at a time
    bool m_replaced = false; // the replacement encoding's one character is handed on
    std::optional<SingleByteDecoder> m_singleByte;
    QStringDecoder m_decoder;
    std::string m_pending; // the start of a UTF-8 sequence cut at a piece's end
    std::string m_line;      // the line under way, in another encoding that is decoded by lines
    QString m_highSurrogate; // the first half of a character cut at a piece's end, in another encoding
    std::string m_text;    // decoded text handed on from here when it is not the piece itself
};
