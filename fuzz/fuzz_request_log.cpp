// The request log (PrettyHttpLogger) fed with requests, accepted responses and
// failures made from the input. Every line it writes is checked: each hook's
// output is whole (a hook that swallowed an exception stops short), every line
// is valid UTF-8 whatever bytes went in, no credential reaches a line, and
// where the format cuts a text it cuts at 90 UTF-16 units and loses nothing,
// and a refused body's data takes no more than its 64 KiB of log text.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/network/http/http_failure.h"
#include "data/network/http/http_request.h"
#include "data/network/http/http_response.h"
#include "models/value.h"
#include "platform/log/developer_log.h"
#include "support/fuzz_check.h"
#include "text/utf8.h"
#include "utils/body_log_budget.h"
#include "utils/http_logger.h"

namespace {

using Lines = std::vector<std::string>;
using Rows = std::vector<std::pair<std::string, std::string>>; // key, text form of the value

// Every credential header value holds this byte, and the password of the
// address holds it percent-encoded. Every other text made from the input is
// cleared of both first, so neither may show up in any line.
constexpr char headerSecret = '\x01';
// Address parts write a byte outside their allowed characters as "%" and two digits, and a bare
// "%" is not among those characters. This text can therefore come only from byte 1, which
// addressUnit turns into byte 2.
constexpr std::string_view passwordSecret = "%01";

// Counted in UTF-16 units, not bytes: a "═" takes three bytes but counts as one unit. The closing
// rule is wider by its two corners, 92 units in all.
constexpr size_t width = 90;
// Stands for a header value, for the tail of a header name and for the password of an address. Its
// length is fixed, so it tells nothing of the length of what it hides.
constexpr std::string_view mask = "********";

// The line that closes every box and table, built on the first call and kept for the rest of the
// run. It is compared whole, so a rule one "═" short counts as wrong.
const std::string &rule()
{
    static const std::string line = [] {
        std::string out = "╚";
        for (size_t i = 0; i < width; ++i) out += "═";
        return out + "╝";
    }();
    return line;
}

size_t units(std::string_view text)
{
    return Utf8::utf16Length(text);
}

// A line as the log shows it: malformed bytes stand as U+FFFD.
std::string shown(std::string_view text)
{
    return Utf8::withReplacement(text);
}

// Takes out both secret marks. The header byte goes first, because removing it can join the parts
// of a "%01" around it. Removing a "%01" can join another: in "%0%011" the mark at 2 goes, "%01"
// remains, and the search resumes at 2 - 2 = 0 and finds it. Two bytes back is enough, since a
// newly joined mark starts at most two bytes before the cut.
std::string clean(std::string text)
{
    std::erase(text, headerSecret);
    for (size_t at = text.find(passwordSecret); at != std::string::npos;
         at = text.find(passwordSecret, at >= 2 ? at - 2 : 0)) {
        text.erase(at, passwordSecret.size());
    }
    return text;
}

// Free text from the input has to come through here: a direct draw could hold a secret mark and
// make the leak checks fail without a leak. The limit applies before cleaning, so the result may
// be shorter or empty.
std::string text(FuzzedDataProvider &in, size_t maxLength)
{
    return clean(in.ConsumeRandomLengthString(maxLength));
}

// --- Values -----------------------------------------------------------------

// Any value: absent, boolean, numbers, texts of any bytes, lists, maps with
// keys of any bytes, byte arrays, and chains of lists and maps hundreds deep.
class ValueMaker {
public:
    explicit ValueMaker(FuzzedDataProvider &in) : m_in(in) {}

    // Draws one value and, for containers, what lies inside. The budget belongs to the maker and
    // not to the call, so headers, side tables and response data all draw on the same 300 values.
    // Once the budget or the input has run out, each further call gives an absent value, which
    // ends the recursion.
    Value make(int depth = 0)
    {
        if (--m_budget < 0 || m_in.remaining_bytes() == 0) return Value();
        switch (m_in.ConsumeIntegralInRange(0, 10)) {
        case 0: return Value();
        case 1: return Value(m_in.ConsumeBool());
        case 2: return Value(m_in.ConsumeIntegral<std::int64_t>());
        case 3: return Value(m_in.ConsumeIntegral<std::uint64_t>());
        case 4: {
            // Any bit pattern: NaN, infinities, subnormals, negative zero.
            const auto bits = m_in.ConsumeIntegral<std::uint64_t>();
            // The bits are copied rather than read through a cast pointer, which the aliasing
            // rules forbid. For instance 0x8000000000000000 becomes negative zero and
            // 0x7FF8000000000000 a NaN.
            double number;
            std::memcpy(&number, &bits, sizeof number);
            return Value(number);
        }
        // In contrast to the raw bits above, this draw gives finite numbers.
        case 5: return Value(m_in.ConsumeFloatingPoint<double>());
        case 6: return Value(text(m_in, 300));
        case 7: {
            Value list = Value::array();
            const int count = m_in.ConsumeIntegralInRange(0, 12);
            // At the depth limit the list stays empty whatever count was drawn. The same holds for
            // the map below.
            for (int i = 0; i < count && depth < maxDepth; ++i) list.push_back(make(depth + 1));
            return list;
        }
        case 8: {
            Value map = Value::object();
            const int count = m_in.ConsumeIntegralInRange(0, 12);
            for (int i = 0; i < count && depth < maxDepth; ++i) {
                // The key is drawn before the value, and a key drawn twice leaves one entry with
                // the later value.
                std::string key = text(m_in, 24);
                map[std::move(key)] = make(depth + 1);
            }
            return map;
        }
        case 9: {
            const auto length = m_in.ConsumeIntegralInRange<size_t>(0, 40);
            return Value::binary(m_in.ConsumeBytes<std::uint8_t>(length));
        }
        default: {
            // A chain: each level a list of one item or a map of one key,
            // by the bits of `shape`.
            const int levels = std::min(m_in.ConsumeIntegralInRange(1, 600), maxDepth - depth);
            const auto shape = m_in.ConsumeIntegral<std::uint64_t>();
            const std::string key = text(m_in, 8);
            // The chain is built from the inside out, so its length costs neither recursion nor
            // budget: up to 600 levels count as one value. From depth 0, a chain of 600 leaves 40
            // levels for the value at its core.
            Value inner = depth + levels < maxDepth ? make(depth + levels) : Value();
            for (int i = 0; i < levels; ++i) {
                Value outer;
                // Level 0 is the innermost. The shift has to stay below 64, the width of the
                // shape, so the pattern of lists and maps repeats after 64 levels.
                if ((shape >> (i % 64)) & 1) {
                    outer = Value::array();
                    outer.push_back(std::move(inner));
                } else {
                    outer = Value::object();
                    outer[key] = std::move(inner);
                }
                inner = std::move(outer);
            }
            return inner;
        }
        }
    }

private:
    // Bounds the nesting of a value, counted from the outermost call, and with it the recursion of
    // make().
    static constexpr int maxDepth = 640;
    FuzzedDataProvider &m_in;
    // Bounds the size of what is made: with up to 12 items in each list or map, the depth limit
    // alone would let a value grow far too large.
    int m_budget = 300;
};

// --- Addresses --------------------------------------------------------------

constexpr std::string_view plainCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$&'()*+,;=";

// One character of an address in the client's normalized form: one that
// may stand there as it is, or a percent-encoded byte.
std::string addressUnit(FuzzedDataProvider &in, std::string_view extra)
{
    // One input byte gives one unit. With no extra characters, "/" (0x2F) becomes "%2F"; with "/"
    // among the extras it stands as it is. A "%" becomes "%25", so an encoded byte cannot be
    // confused with plain text.
    auto byte = static_cast<char>(in.ConsumeIntegral<std::uint8_t>());
    if (plainCharacters.find(byte) != std::string_view::npos || extra.find(byte) != std::string_view::npos) {
        return std::string(1, byte);
    }
    if (byte == '\x01') byte = '\x02'; // %01 belongs to the password
    static constexpr char digits[] = "0123456789ABCDEF";
    // Without the unsigned step, a byte above 0x7F could be negative as a char, and its high half
    // would index before the digits.
    const auto value = static_cast<unsigned char>(byte);
    return {'%', digits[value >> 4], digits[value & 0xF]};
}

// The limit counts units, not characters: 8 units may take up to 24 characters. Zero units give an
// empty part, so an empty user name can occur.
std::string addressPart(FuzzedDataProvider &in, size_t maxUnits, std::string_view extra)
{
    std::string out;
    const auto count = in.ConsumeIntegralInRange<size_t>(0, maxUnits);
    for (size_t i = 0; i < count; ++i) out += addressUnit(in, extra);
    return out;
}

// Both texts are put together from the same pieces and differ only where a password stands, so a
// check can compare the logged form exactly.
struct Address {
    std::string full;   // as the client hands it over
    std::string logged; // with the password masked
};

// Builds an address along with the form the log must show. The characters allowed in each part
// keep its borders clear: ":" is encoded in the user name but may stand in the password, "?" is
// encoded in the path, and "#" is encoded in every part, so that the first one opens the fragment.
Address makeAddress(FuzzedDataProvider &in)
{
    const std::string scheme = in.ConsumeBool() ? "https://" : "http://";
    std::string fullUser, loggedUser;
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: break;
    case 1:
        // A user name without a password is no secret here and is expected in the log unchanged.
        fullUser = addressPart(in, 8, "") + "@";
        loggedUser = fullUser;
        break;
    default: {
        const std::string user = addressPart(in, 8, "");
        const std::string before = addressPart(in, 8, ":");
        const std::string after = addressPart(in, 8, ":");
        // The mark has random text on either side, and the mask takes the place of all three
        // parts. A logger that hid only a piece of the password would differ from the expected
        // address even when the mark itself was gone.
        fullUser = user + ":" + before + std::string(passwordSecret) + after + "@";
        loggedUser = user + ":" + std::string(mask) + "@";
        break;
    }
    }

    std::string host;
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: host = "127.0.0.1"; break;
    case 1: host = "[::1]"; break;
    case 2: {
        // Host names may keep bytes above ASCII as they came.
        for (const char c : text(in, 24)) {
            // Characters that would end the host or start an encoded byte are dropped. The
            // unsigned cast is needed because bytes above 0x7F may be negative as a char and would
            // fail the comparison with a space.
            if (std::string_view(":/?#@[]%\\ ").find(c) == std::string_view::npos
                && static_cast<unsigned char>(c) > ' ') {
                host += c;
            }
        }
        // Dropping characters can leave nothing, and an address needs a host.
        if (host.empty()) host = "h";
        break;
    }
    default: {
        static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz0123456789.-";
        const auto length = in.ConsumeIntegralInRange<size_t>(1, 20);
        for (size_t i = 0; i < length; ++i) host += letters[in.ConsumeIntegral<std::uint8_t>() % letters.size()];
        break;
    }
    }
    if (in.ConsumeBool()) host += ":" + std::to_string(in.ConsumeIntegralInRange(0, 65535));

    std::string rest = "/" + addressPart(in, 30, ":@/");
    if (in.ConsumeBool()) rest += "?" + addressPart(in, 30, ":@/?");
    if (in.ConsumeBool()) rest += "#" + addressPart(in, 10, ":@/?");
    return {scheme + fullUser + host + rest, scheme + loggedUser + host + rest};
}

// --- Requests ---------------------------------------------------------------

constexpr std::string_view asciiSpaces = " \t\n\v\f\r";

// Changes A to Z only. Other bytes, those of longer UTF-8 characters included, stay as they are
// whatever the locale, and the length is kept.
std::string asciiLowered(std::string_view text)
{
    std::string out(text);
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The names whose values are secrets: holding, in any letter case, one of
// the secret words.
bool isSecretName(std::string_view name)
{
    // The word may stand anywhere in the name, so "authorization2" and "cookies" count as secret,
    // and so does "monkey", which holds "key". The logger is expected to mask all of these.
    const std::string lower = asciiLowered(name);
    for (const std::string_view word : {"auth", "token", "secret", "key", "password", "passwd", "session", "cookie"}) {
        if (lower.find(word) != std::string::npos) return true;
    }
    return false;
}

// A name as the table shows it: one that starts (after white space) with a
// secret name followed by more than white space is that name and the mask.
std::string shownName(std::string_view name)
{
    const auto nameCharacter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    };
    // For an empty name or one of white space alone the search finds nothing, and the start is set
    // to the size. The end then equals the start, and the name is returned unchanged.
    const size_t start = std::min(name.find_first_not_of(asciiSpaces), name.size());
    size_t end = start;
    while (end < name.size() && nameCharacter(name[end])) ++end;
    // In "authorization: abc" the name ends at 13 and a ":" follows, so the row shows
    // "authorization********". "cookie" with spaces around it has only white space after the name
    // and stays as it is, spaces included.
    if (end == start || !isSecretName(name.substr(start, end - start))
        || name.find_first_not_of(asciiSpaces, end) == std::string_view::npos) {
        return std::string(name);
    }
    return std::string(name.substr(0, end)) + std::string(mask);
}

// Each letter is raised by its own bit, so a draw of 1 turns "cookie" into "Cookie". Names longer
// than 32 characters would use the bits again.
std::string inSomeCase(FuzzedDataProvider &in, std::string_view name)
{
    const auto upper = in.ConsumeIntegral<std::uint32_t>();
    std::string out(name);
    for (size_t i = 0; i < out.size(); ++i) {
        if (((upper >> (i % 32)) & 1) && out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 'a' + 'A');
    }
    return out;
}

std::string someSpace(FuzzedDataProvider &in)
{
    std::string out;
    const int count = in.ConsumeIntegralInRange(0, 2);
    for (int i = 0; i < count; ++i) out += asciiSpaces[in.ConsumeIntegralInRange<size_t>(0, asciiSpaces.size() - 1)];
    return out;
}

// A credential header value, with the secret byte somewhere inside.
Value secretValue(FuzzedDataProvider &in)
{
    // The text comes cleaned, so the byte inserted next is its only mark. The position may equal
    // the size, which puts the mark at the very end.
    std::string secret = text(in, 40);
    secret.insert(in.ConsumeIntegralInRange<size_t>(0, secret.size()), 1, headerSecret);
    switch (in.ConsumeIntegralInRange(0, 5)) {
    // The secret may also sit inside a list or a map, where masking has to cover the whole value
    // and not just plain texts.
    case 0: {
        Value list = Value::array();
        list.push_back(text(in, 10));
        list.push_back(std::move(secret));
        return list;
    }
    case 1: {
        Value map = Value::object();
        map[text(in, 10)] = std::move(secret);
        return map;
    }
    default: return Value(std::move(secret));
    }
}

// Only the credential case puts the secret byte into a value. The other cases use cleaned text,
// though a name drawn freely may still count as secret and have its value masked.
Value headersOf(FuzzedDataProvider &in, ValueMaker &values)
{
    if (in.ConsumeIntegralInRange(0, 15) == 0) return values.make(); // not always a map
    Value headers = Value::object();
    const int count = in.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < count; ++i) {
        switch (in.ConsumeIntegralInRange(0, 4)) {
        case 0: {
            static constexpr std::string_view credentials[] = {"authorization", "proxy-authorization", "cookie",
                                                               "x-api-key", "x-session-token", "client-secret",
                                                               "x-password", "passwd"};
            const std::string_view name =
                credentials[in.ConsumeIntegralInRange<size_t>(0, std::size(credentials) - 1)];
            // White space around the name must not keep the logger from seeing a credential. The
            // spaces belong to the key and are expected in the shown name.
            std::string spaced = someSpace(in) + inSomeCase(in, name) + someSpace(in);
            headers[std::move(spaced)] = secretValue(in);
            break;
        }
        // Several spellings of this name can stand in one map as separate keys; headerRows takes
        // the first of them for the contentType row.
        case 1: headers[inSomeCase(in, "content-type")] = in.ConsumeBool() ? Value(text(in, 120)) : values.make(); break;
        case 2: {
            // Names near the credential ones, and names of the rows that
            // close the table.
            static constexpr std::string_view names[] = {
                "Accept", "User-Agent", "X-Authorization", "cookies", "authorization2", "Set-Cookie",
                "contentType", "responseType", "followRedirects", "connectTimeout", "receiveTimeout"};
            headers[std::string(names[in.ConsumeIntegralInRange<size_t>(0, std::size(names) - 1)])] = text(in, 120);
            break;
        }
        case 3: headers[text(in, 40)] = text(in, 300); break;
        default: headers[text(in, 40)] = values.make(); break;
        }
    }
    return headers;
}

// The rows of a side table (query parameters, extras); none when it is not
// printed.
std::optional<Rows> rowsOf(const Value &map)
{
    // A value that is no map, or an empty map, means no table at all, not a title with nothing
    // under it.
    if (!map.is_object() || map.empty()) return std::nullopt;
    Rows rows;
    for (const auto &[key, value] : map.items()) rows.emplace_back(key, ValueText::of(value));
    return rows;
}

// The rows of the Headers table: the headers in order, secrets masked,
// then the settings. A setting whose name is already a header name takes that
// row's place and value, as a map does.
Rows headerRows(const HttpRequest &request)
{
    Rows rows;
    std::optional<Value> contentType;
    if (request.headers.is_object()) {
        for (const auto &[name, value] : request.headers.items()) {
            // The two decisions look at different text. The name "x: my token" is shown in full,
            // because its leading word "x" is not secret, but its value is masked, because the
            // whole name holds "token".
            rows.emplace_back(shownName(name), isSecretName(name) ? std::string(mask) : ValueText::of(value));
            // The first match in the order of the map counts, whatever its letter case.
            if (!contentType && asciiLowered(name) == "content-type") contentType = value;
        }
    }
    const std::pair<std::string, std::string> settings[] = {
        {"contentType", contentType ? ValueText::of(*contentType) : "null"},
        {"responseType", request.responseForm == ResponseForm::bytes ? "bytes" : "plain"},
        {"followRedirects", request.followRedirects ? "true" : "false"},
        {"connectTimeout", "null"},
        {"receiveTimeout", "null"},
    };
    for (const auto &setting : settings) {
        bool replaced = false;
        for (auto &row : rows) {
            // The comparison is exact and uses the name as shown. A header "contentType" with
            // value "a", in a request without "content-type", ends up as the row "contentType:
            // null" in the header's old place.
            if (row.first == setting.first) {
                row.second = setting.second;
                replaced = true;
                break;
            }
        }
        if (!replaced) rows.push_back(setting);
    }
    return rows;
}

// --- Reading the lines back -------------------------------------------------

// The lines one hook wrote, captured from the developer log while it lives.
class Capture {
public:
    // The sink writes to m_lines, which must exist before the sink is installed; that holds
    // because m_lines is declared before m_previous. The sink also keeps a pointer to this object,
    // which is why copying is ruled out.
    Capture()
        : m_previous(DeveloperLog::setSink([this](const std::string &message, const std::string &name) {
            FUZZ_CHECK(name.empty(), "a request log line with the name " + FuzzCheck::visible(name));
            m_lines.push_back(message);
        }))
    {
    }
    // Puts the former sink back, so a later message cannot reach lines that no longer exist.
    ~Capture() { DeveloperLog::setSink(std::move(m_previous)); }
    Capture(const Capture &) = delete;
    Capture &operator=(const Capture &) = delete;

    const Lines &lines() const { return m_lines; }

private:
    Lines m_lines;
    DeveloperLog::Sink m_previous;
};

// Keeps a failure readable: at most 300 bytes of each line, and no further lines once the text has
// passed 6000 bytes.
std::string listing(const Lines &lines)
{
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (out.size() > 6000) return out + "  ...\n";
        out += "  " + std::to_string(i) + ": " + FuzzCheck::visible(lines[i].substr(0, 300)) + "\n";
    }
    return out;
}

// Walks the output of one hook line by line.
class Reader {
public:
    // The checks that hold for any line run first, over the whole output, so a leaked secret is
    // reported as such even where the layout is wrong too. The hook must have returned by then,
    // since the lines are read in place.
    Reader(const Lines &lines, std::string hook) : m_lines(lines), m_hook(std::move(hook)) { checkEveryLine(); }

    // Hands out the next line and moves on. Running out of lines is a failure in itself, as it is
    // the only trace left by a hook that gave up halfway.
    const std::string &next(const std::string &what)
    {
        FUZZ_CHECK(m_position < m_lines.size(),
                   m_hook + " stopped short (a swallowed exception?) where " + what + " was due; its lines:\n"
                       + listing(m_lines));
        return m_lines[m_position++];
    }

    void expect(const std::string &expected, const std::string &what)
    {
        // Kept before next() moves on, so the message names the line that was compared.
        const size_t at = m_position;
        const std::string &line = next(what);
        FUZZ_CHECK(line == expected, m_hook + ": line " + std::to_string(at) + " should be " + what + " "
                                         + FuzzCheck::visible(expected) + "; its lines:\n" + listing(m_lines));
    }

    // Without this last step, extra output after an otherwise correct text would go unnoticed.
    void expectEnd()
    {
        FUZZ_CHECK(m_position == m_lines.size(), m_hook + " wrote more than it should, from line "
                                                     + std::to_string(m_position) + ":\n" + listing(m_lines));
    }

    void fail(const std::string &what) const
    {
        FuzzCheck::fail(__FILE__, __LINE__, "request log output",
                        m_hook + ": " + what + " at line " + std::to_string(m_position) + "; its lines:\n"
                            + listing(m_lines));
    }

    size_t position() const { return m_position; }

private:
    void checkEveryLine() const
    {
        for (const auto &line : m_lines) {
            FUZZ_CHECK(Utf8::isValid(line), m_hook + " wrote a line that is not UTF-8: " + FuzzCheck::visible(line));
            // A plain search is enough: every other text was cleared of the mark, so a single hit
            // means that a credential value got through.
            FUZZ_CHECK(line.find(headerSecret) == std::string::npos,
                       m_hook + " wrote a credential header value: " + FuzzCheck::visible(line));
            FUZZ_CHECK(line.find(passwordSecret) == std::string::npos,
                       m_hook + " wrote the password of the address: " + FuzzCheck::visible(line));
            // No other line of the format starts with this corner, so any line that does must be
            // the complete rule.
            if (line.starts_with("╚")) {
                FUZZ_CHECK(line == rule() && units(line) == width + 2,
                           m_hook + " wrote a broken closing rule: " + FuzzCheck::visible(line));
            }
        }
    }

    // Refers to the lines of a Capture, which therefore has to outlive the reader.
    const Lines &m_lines;
    std::string m_hook;
    size_t m_position = 0;
};

// Texts in a box are not cut at 90 units: header and body are each expected as one line, however
// long, with malformed bytes replaced.
void expectBox(Reader &reader, const std::string &header, const std::string &body)
{
    reader.expect("", "the empty line before a box");
    reader.expect(shown("╔╣ " + header), "the box header");
    reader.expect(shown("║  " + body), "the box body");
    reader.expect(rule(), "the rule closing the box");
}

// The text in lines "║ " + piece, each piece at most 90 units and cut no
// sooner than it must (a piece stops one short only before a surrogate pair).
void expectPieces(Reader &reader, const std::string &text, const std::string &what)
{
    // Reads lines until their pieces add up to the text. An ASCII text of 200 characters must come
    // as 90, 90 and 20; an empty text takes no line at all.
    static constexpr std::string_view bar = "║ ";
    std::vector<std::string> pieces;
    size_t done = 0;
    while (done < text.size()) {
        const std::string &line = reader.next("the rest of " + what);
        if (!line.starts_with(bar)) reader.fail("a piece of " + what + " without \"║ \"");
        const std::string piece = line.substr(bar.size());
        // An empty piece would also leave the loop without progress.
        if (piece.empty()) reader.fail("an empty piece of " + what);
        if (units(piece) > width) reader.fail("a piece of " + what + " wider than 90 units");
        // The comparison stops at the end of the text, so a piece that runs past it differs as
        // well.
        if (text.compare(done, piece.size(), piece) != 0) reader.fail("a piece of " + what + " that is not its text");
        done += piece.size();
        pieces.push_back(piece);
    }
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        const size_t length = units(pieces[i]);
        // A lead byte of 0xF0 or more opens a four-byte character, which takes two UTF-16 units.
        // After 89 units it no longer fits, so the piece may end there. The last piece is left out
        // of this check, as it may have any length.
        const bool pairFollows = static_cast<unsigned char>(pieces[i + 1][0]) >= 0xF0;
        if (!(length == width || (length == width - 1 && pairFollows))) {
            reader.fail("piece " + std::to_string(i) + " of " + what + " cut at " + std::to_string(length)
                        + " units");
        }
    }
}

void expectTable(Reader &reader, const std::string &title, const Rows &rows)
{
    reader.expect("╔ " + title + " ", "the title of the " + title + " table");
    for (const auto &[key, value] : rows) {
        const std::string prefix = shown("╟ " + key + ": ");
        const std::string valueText = shown(value);
        const std::string what = "the row " + FuzzCheck::visible(key) + " of " + title;
        // Key and value share a line while both fit. For "Accept" the prefix "╟ Accept: " takes 10
        // units, so a value of 80 stays on the line, while one of 81 moves below the key. A long
        // key is itself not cut.
        if (units(prefix) + units(valueText) <= width) {
            reader.expect(prefix + valueText, what);
        } else {
            reader.expect(prefix, "the key line of " + what);
            expectPieces(reader, valueText, "the value of " + what);
        }
    }
    reader.expect(rule(), "the rule closing the " + title + " table");
}

std::string statusText(int code, const std::string &message)
{
    return "Status: " + std::to_string(code) + " " + message;
}

// --- The hooks ----------------------------------------------------------------

void checkRequest(const HttpRequest &request, const std::string &loggedAddress)
{
    // The capture has to stand before the hook runs. The Headers table is expected even for a
    // request without headers, since the five settings always give it rows; the other two tables
    // depend on rowsOf.
    Capture capture;
    PrettyHttpLogger().onRequest(request);
    Reader reader(capture.lines(), "onRequest");
    expectBox(reader, "Request ║ " + request.method + " ", loggedAddress);
    if (const auto rows = rowsOf(request.queryParameters)) expectTable(reader, "Query Parameters", *rows);
    expectTable(reader, "Headers", headerRows(request));
    if (const auto rows = rowsOf(request.extras)) expectTable(reader, "Extras", *rows);
    reader.expectEnd();
}

void checkResponse(const HttpResponse &response, const std::string &loggedAddress)
{
    // The box is all that may appear: a line from the body or the headers of an accepted response
    // fails at expectEnd(). Without a request, both the method and the address read "null".
    Capture capture;
    PrettyHttpLogger().onResponse(response);
    Reader reader(capture.lines(), "onResponse");
    const std::string method = response.request ? response.request->method : "null";
    expectBox(reader, "Response ║ " + method + " ║ " + statusText(response.statusCode, response.statusMessage),
              response.request ? loggedAddress : "null");
    reader.expectEnd();
}

constexpr std::string_view cutMark = "║ … ";

// "║ … N more lines not shown", N at least 1.
bool isCutLine(std::string_view line)
{
    static constexpr std::string_view tail = " more lines not shown";
    if (!line.starts_with(cutMark) || !line.ends_with(tail)) return false;
    // If the mark and the tail share their space, as in "║ … more lines not shown", the length
    // wraps round to a huge number and the rest of the line is taken. That is no number, so the
    // line is refused.
    const std::string_view count = line.substr(cutMark.size(), line.size() - cutMark.size() - tail.size());
    // Refuses "0", which would tell of a cut that left nothing out, and any count with a leading
    // zero.
    if (count.empty() || count.front() == '0') return false;
    return std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void checkRefusedData(Reader &reader, const Value &data)
{
    reader.expect("╔ badResponse", "the kind line over the data");
    // Lists, maps and byte arrays are printed as a block between brackets, the byte arrays with
    // square ones. Any other value is printed as cut text.
    if (data.is_object() || data.is_array() || data.is_binary()) {
        const std::string open = data.is_object() ? "║    {" : "║    [";
        const std::string close = data.is_object() ? "║    }" : "║    ]";
        reader.expect(open, "the opening of the data");
        // A body's printed form stops at its share of log text; a line then
        // tells how many lines were left out.
        std::size_t printed = DeveloperLog::presentedLength(open) + 1;
        // Starts as the opening line, so a block that is opened and followed directly by the rule
        // fails for want of its closing bracket.
        std::string last = open;
        for (;;) {
            const std::string &line = reader.next("the rule after the data");
            if (line == rule()) break;
            if (!line.starts_with("║")) reader.fail("a data line without \"║\"");
            // Nothing but the rule may follow the line that tells of the cut, so there can be only
            // one such line.
            if (last.starts_with(cutMark)) reader.fail("a data line after the line telling the cut");
            // The line telling of the cut is not charged to the share, but the brackets are. Each
            // line counts one more than its presented length.
            if (!line.starts_with(cutMark)) printed += DeveloperLog::presentedLength(line) + 1;
            last = line;
        }
        if (printed > BodyLogBudget::bodyShare) reader.fail("data printed past its 64 KiB share");
        // A cut block ends with the count of lines left out and has no closing bracket; a complete
        // one must end with its bracket.
        if (last.starts_with(cutMark)) {
            if (!isCutLine(last)) reader.fail("a cut told other than by its count of lines left out");
        } else if (last != close) {
            reader.fail("data not closed by " + FuzzCheck::visible(close));
        }
    } else {
        // An empty text gives no piece, and the rule follows the kind line directly.
        expectPieces(reader, shown(ValueText::of(data)), "the data");
        reader.expect(rule(), "the rule after the data");
    }
}

// Follows the three forms of the error output: a box with the message for every kind but
// badResponse, a refusal without a response, and a refusal with one. The last two end with an
// empty line, the first does not.
void checkFailure(const HttpFailure &failure, const std::string &loggedAddress)
{
    Capture capture;
    PrettyHttpLogger().onError(failure);
    Reader reader(capture.lines(), "onError");
    // A response attached to such a failure must not change the output, so it is not looked at
    // here.
    if (failure.kind() != HttpFailureKind::badResponse) {
        expectBox(reader, "HttpError ║ " + std::string(httpFailureKindName(failure.kind())), failure.message());
        reader.expectEnd();
        return;
    }
    const auto &response = failure.response();
    if (!response) {
        expectBox(reader, "HttpError ║ Status: null null", "null");
        // A second rule, right after the one that closes the box. It is also expected when a
        // response has no data, where the kind line is left out as well.
        reader.expect(rule(), "the closing rule");
    } else {
        expectBox(reader, "HttpError ║ " + statusText(response->statusCode, response->statusMessage),
                  response->request ? loggedAddress : "null");
        if (response->data.is_null()) reader.expect(rule(), "the closing rule");
        else checkRefusedData(reader, response->data);
    }
    reader.expect("", "the empty line after a refusal");
    reader.expectEnd();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // Draws from the same provider as everything below, so the order of the statements decides
    // which input bytes each part gets. Moving one changes what a stored input means.
    ValueMaker values(in);

    auto request = std::make_shared<HttpRequest>();
    static constexpr std::string_view methods[] = {"GET", "HEAD", "POST"};
    // Three draws in four take a usual method; the fourth takes any text, which may be empty or
    // malformed.
    request->method = in.ConsumeIntegralInRange(0, 3) < 3 ? std::string(methods[in.ConsumeIntegralInRange(0, 2)])
                                                         : text(in, 20);
    const Address address = makeAddress(in);
    request->address = address.full;
    request->fullAddress = address.full;
    request->responseForm = in.ConsumeBool() ? ResponseForm::bytes : ResponseForm::plain;
    request->followRedirects = in.ConsumeBool();
    request->headers = headersOf(in, values);
    if (in.ConsumeBool()) {
        // Side tables: mostly maps, now and then anything else.
        request->queryParameters = in.ConsumeIntegralInRange(0, 7) ? Value::object() : values.make();
        const int count = in.ConsumeIntegralInRange(0, 6);
        // The table may have been drawn as something other than a map, and entries are added by
        // key only to a map.
        for (int i = 0; i < count && request->queryParameters.is_object(); ++i) {
            request->queryParameters[text(in, 30)] = in.ConsumeBool() ? Value(text(in, 200)) : values.make();
        }
    }
    if (in.ConsumeBool()) {
        request->extras = in.ConsumeIntegralInRange(0, 7) ? Value::object() : values.make();
        const int count = in.ConsumeIntegralInRange(0, 4);
        for (int i = 0; i < count && request->extras.is_object(); ++i) request->extras[text(in, 30)] = values.make();
    }

    HttpResponse response;
    // One response in eight has no request, which leads to the "null" method and address. The
    // others share the request checked below, so it must not change from here on.
    if (in.ConsumeIntegralInRange(0, 7)) response.request = request;
    response.statusCode = in.ConsumeIntegral<int>();
    response.statusMessage = text(in, 120);
    // Kinds are drawn by number up to cancelled, so a kind placed after it would not be reached.
    const auto kind =
        static_cast<HttpFailureKind>(in.ConsumeIntegralInRange(0, static_cast<int>(HttpFailureKind::cancelled)));
    const int failureForm = in.ConsumeIntegralInRange(0, 3);
    const std::string message = text(in, 200);
    // Drawn last of the values, so it gets what headers and side tables have left of the budget;
    // it may well be absent.
    response.data = values.make();

    checkRequest(*request, address.logged);
    checkResponse(response, address.logged);
    if (kind == HttpFailureKind::badResponse) {
        // Form 0 gives a refusal made from a message alone, the other three a refusal made from
        // the response.
        checkFailure(failureForm == 0 ? HttpFailure(kind, message, request) : HttpFailure::badResponse(response),
                     address.logged);
    } else {
        std::optional<HttpResponse> attached;
        // For the other kinds, form 0 attaches the response, to show that the log still prints
        // just the message.
        if (failureForm == 0) attached = response;
        checkFailure(HttpFailure(kind, message, request, std::move(attached)), address.logged);
    }
    return 0;
}
