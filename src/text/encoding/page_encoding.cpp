/*
 * Settles which encoding a page's bytes are in, then turns the body into UTF-8. Labels from the
 * Content-Type and from the page's own meta elements go through one table lookup, where an empty
 * result means no known encoding and lets the next source be tried. The search for a meta element
 * is a small tag scanner: a single position moves forward through the start of the body, handed by
 * reference from the tag loop to the attribute reader, which leaves it where reading stopped.
 * Decoding is left to a PageDecoder, fed in order and then finished.
 */
#include "text/encoding/page_encoding.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "text/ascii.h"
#include "text/encoding/encoding_labels.h"
#include "text/encoding/page_decoder.h"

namespace {

constexpr size_t preScanLength = 1024;

// Narrower than Ascii::isSpace, which also takes the vertical tab; here that byte counts as part
// of a name or value.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Clamping the position keeps the subtraction from wrapping when it lies past the end; the length
// test then fails before substr could throw.
bool startsWithIgnoringCase(std::string_view text, size_t at, std::string_view prefix)
{
    return text.size() - std::min(at, text.size()) >= prefix.size()
        && Ascii::equalsIgnoringCase(text.substr(at, prefix.size()), prefix);
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The encoding named by a label found in a page: the page was read as ASCII
// to find it, so it is no UTF-16; and a page that declares x-user-defined
// itself is read as windows-1252, as browsers read it.
std::string namedInPage(std::string_view label)
{
    std::string encoding = PageEncoding::named(label);
    if (encoding == "UTF-16LE" || encoding == "UTF-16BE") return "UTF-8";
    if (encoding == "x-user-defined") return "windows-1252";
    // An unknown label stays empty, which is how declaredByMeta tells that it must look further.
    return encoding;
}

// The value after "charset=" in a meta element's content, as browsers take it.
std::optional<std::string> charsetInContent(std::string_view content)
{
    size_t at = 0;
    for (;;) {
        size_t found = std::string_view::npos;
        for (size_t i = at; i + 7 <= content.size(); ++i) {
            if (startsWithIgnoringCase(content, i, "charset")) {
                found = i;
                break;
            }
        }
        if (found == std::string_view::npos) return std::nullopt;
        at = found + 7;
        while (at < content.size() && isSpace(content[at])) ++at;
        // A "charset" without an equals sign is passed over and the search resumes from here:
        // "charset charset=koi8-r" gives koi8-r.
        if (at == content.size() || content[at] != '=') continue;
        ++at;
        while (at < content.size() && isSpace(content[at])) ++at;
        if (at == content.size()) return std::nullopt;
        if (content[at] == '"' || content[at] == '\'') {
            const size_t close = content.find(content[at], at + 1);
            // A quote that is never closed makes the whole content declare nothing, even if a
            // later "charset" follows.
            if (close == std::string_view::npos) return std::nullopt;
            return std::string(content.substr(at + 1, close - at - 1));
        }
        size_t end = at;
        while (end < content.size() && !isSpace(content[end]) && content[end] != ';') ++end;
        return std::string(content.substr(at, end - at));
    }
}

// The pre-scan's reading of one attribute of a tag, from `at` on.
struct Attribute {
    std::string name;  // lower case
    std::string value; // lower case
};

// Returns nothing at the tag's closing bracket, which it leaves unread, and also when the text
// ends inside an attribute, so a name or value cut by the scan limit is not taken for a whole one.
// Otherwise the position has moved past the attribute, ready for the next call.
std::optional<Attribute> nextAttribute(std::string_view text, size_t &at)
{
    const auto atEnd = [&] { return at >= text.size(); };
    while (!atEnd() && (isSpace(text[at]) || text[at] == '/')) ++at;
    if (atEnd() || text[at] == '>') return std::nullopt;

    Attribute attribute;
    for (;;) {
        if (atEnd()) return std::nullopt;
        const char c = text[at];
        // An equals sign in first place does not end the name but becomes part of it.
        if (c == '=' && !attribute.name.empty()) {
            ++at;
            break;
        }
        if (isSpace(c)) {
            while (!atEnd() && isSpace(text[at])) ++at;
            if (atEnd()) return std::nullopt;
            // A name without a value: the position is already on the first character of whatever
            // follows.
            if (text[at] != '=') return attribute;
            ++at;
            break;
        }
        if (c == '/' || c == '>') return attribute;
        attribute.name += Ascii::lower(c);
        ++at;
    }

    while (!atEnd() && isSpace(text[at])) ++at;
    if (atEnd()) return std::nullopt;
    if (text[at] == '"' || text[at] == '\'') {
        const char quote = text[at++];
        for (;;) {
            if (atEnd()) return std::nullopt;
            if (text[at] == quote) {
                ++at;
                return attribute;
            }
            attribute.value += Ascii::lower(text[at++]);
        }
    }
    if (text[at] == '>') return attribute;
    for (;;) {
        // The first character is known to be no white space, quote or closing bracket, so it is
        // taken untested; a slash does not end an unquoted value.
        attribute.value += Ascii::lower(text[at++]);
        if (atEnd()) return std::nullopt;
        if (isSpace(text[at]) || text[at] == '>') return attribute;
    }
}

// The label a <meta> element declares, its attributes read from `at` on;
// empty when it declares none.
std::string labelOfMeta(std::string_view text, size_t &at)
{
    std::vector<std::string> seen;
    bool gotPragma = false;
    std::optional<bool> needPragma;
    std::optional<std::string> charset;
    while (const std::optional<Attribute> attribute = nextAttribute(text, at)) {
        // The first attribute of a name wins; repeats are ignored.
        if (std::find(seen.begin(), seen.end(), attribute->name) != seen.end()) continue;
        seen.push_back(attribute->name);
        if (attribute->name == "http-equiv") {
            if (attribute->value == "content-type") gotPragma = true;
        } else if (attribute->name == "content") {
            if (!charset) {
                if (std::optional<std::string> found = charsetInContent(attribute->value)) {
                    charset = std::move(found);
                    needPragma = true;
                }
            }
        } else if (attribute->name == "charset") {
            // Replaces what a content attribute gave, while content never replaces a charset
            // already found, so the order of the two in the tag does not matter.
            charset = attribute->value;
            needPragma = false;
        }
    }
    // A charset taken from content counts only beside an http-equiv of content-type, which may
    // come after it, so this test has to wait until every attribute is read.
    if (!needPragma || !charset || (*needPragma && !gotPragma)) return {};
    return *charset;
}

} // namespace

namespace PageEncoding {

std::string of(std::string_view body, std::string_view contentType)
{
    if (body.starts_with("\xEF\xBB\xBF")) return "UTF-8";
    if (body.starts_with("\xFE\xFF")) return "UTF-16BE";
    if (body.starts_with("\xFF\xFE")) return "UTF-16LE";
    if (std::string encoding = named(charsetParameter(contentType)); !encoding.empty()) return encoding;
    if (std::string encoding = namedInPage(declaredByMeta(body)); !encoding.empty()) return encoding;
    return "UTF-8";
}

std::string named(std::string_view label)
{
    // Only the standard's white space is trimmed (no vertical tab).
    const size_t first = std::min(label.find_first_not_of(" \t\n\f\r"), label.size());
    // With nothing but white space the search gives npos, and adding 1 wraps to 0, so the next
    // test catches it. For " UTF8\n", first is 1 and end is 5.
    const size_t end = label.find_last_not_of(" \t\n\f\r") + 1;
    if (end <= first) return {};
    return std::string(EncodingLabels::encodingOf(Ascii::lowered(label.substr(first, end - first))));
}

std::string charsetParameter(std::string_view contentType)
{
    // Starting at the first semicolon keeps the media type itself from being read as a parameter.
    // The first charset parameter ends the search, even when its value is empty.
    size_t at = contentType.find(';');
    while (at != std::string_view::npos) {
        ++at;
        const size_t end = std::min(contentType.find(';', at), contentType.size());
        const std::string_view parameter = contentType.substr(at, end - at);
        const size_t equals = parameter.find('=');
        if (equals != std::string_view::npos
            && Ascii::equalsIgnoringCase(Ascii::trimmed(parameter.substr(0, equals)), "charset")) {
            std::string_view value = Ascii::trimmed(parameter.substr(equals + 1));
            // At least two characters are needed, so that a lone quote is not taken for both ends.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            return std::string(value);
        }
        // Stays on the semicolon, which the top of the loop steps over.
        at = end == contentType.size() ? std::string_view::npos : end;
    }
    return {};
}

std::string declaredByMeta(std::string_view body)
{
    const std::string_view text = body.substr(0, preScanLength);
    size_t at = 0;
    while (at < text.size()) {
        if (text.compare(at, 4, "<!--") == 0) {
            // Searching from the opening's own dashes lets the five characters "<!-->" count as a
            // complete comment.
            const size_t close = text.find("-->", at + 2);
            if (close == std::string_view::npos) return {};
            at = close + 3;
            continue;
        }
        // Must come before the general tag branch, which would match too and discard the
        // attributes. The test of the byte after the name keeps out longer names such as
        // "metadata".
        if (startsWithIgnoringCase(text, at, "<meta") && at + 5 < text.size()
            && (isSpace(text[at + 5]) || text[at + 5] == '/')) {
            at += 5;
            // A label that names no known encoding does not end the scan; a later meta element can
            // still supply one.
            if (std::string label = labelOfMeta(text, at); !label.empty() && !namedInPage(label).empty()) {
                return label;
            }
            continue;
        }
        if (text[at] == '<' && at + 1 < text.size()
            && (isLetter(text[at + 1]) || (text[at + 1] == '/' && at + 2 < text.size() && isLetter(text[at + 2])))) {
            // Another tag: its name, then its attributes, go unread.
            while (at < text.size() && !isSpace(text[at]) && text[at] != '>') ++at;
            // Reading attributes instead of searching for the closing bracket keeps quoted values
            // whole, so a meta element written inside a title attribute is not mistaken for a real
            // one.
            while (nextAttribute(text, at)) {
            }
            continue;
        }
        if (text[at] == '<' && at + 1 < text.size()
            && (text[at + 1] == '!' || text[at + 1] == '/' || text[at + 1] == '?')) {
            const size_t close = text.find('>', at + 1);
            if (close == std::string_view::npos) return {};
            at = close + 1;
            continue;
        }
        // Also steps over the closing bracket that nextAttribute leaves behind.
        ++at;
    }
    return {};
}

bool isUtf8(std::string_view encoding)
{
    return encoding == "UTF-8";
}

std::string decoded(std::string_view body, std::string_view encoding)
{
    // In pieces, so that no UTF-16 copy of a whole large page is held.
    constexpr size_t pieceLength = 64 * 1024;
    std::string text;
    text.reserve(body.size());
    // Copies at once, since the view handed over is valid only during the call.
    const auto append = [&](std::string_view piece) { text.append(piece); };
    PageDecoder decoder{std::string(encoding)};
    for (size_t at = 0; at < body.size(); at += pieceLength) decoder.decode(body.substr(at, pieceLength), append);
    // Has to follow the last piece: it hands on what the decoder still holds, such as a last line
    // without a line feed.
    decoder.finish(append);
    return text;
}

} // namespace PageEncoding
