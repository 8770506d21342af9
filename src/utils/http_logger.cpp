#include "utils/http_logger.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/network/http/credential_header.h"
#include "data/network/http/http_address.h"
#include "platform/log/developer_log.h"
#include "platform/log/developer_log_batch.h"
#include "text/ascii.h"
#include "text/byte_size.h"
#include "text/utf8.h"
#include "utils/body_log_budget.h"
#include "utils/body_print.h"

namespace {

// Lines are UTF-8 whatever bytes came in (a reason phrase, a header name, a
// body): malformed sequences stand as U+FFFD. Texts that are measured or cut
// are made so before, so that widths are those of the line as written.
std::string shown(std::string_view text)
{
    return Utf8::withReplacement(text);
}

void writeLine(std::string_view line)
{
    // Nearly every line is valid already and goes without a repaired copy.
    if (Utf8::isValid(line)) DeveloperLog::log(line);
    else DeveloperLog::log(shown(line));
}

// One character of a UTF-8 text: a lead byte with the continuation bytes that
// follow it. Counted the way Utf8::utf16Length counts, so that lengths and
// cuts agree: a four-byte lead is a surrogate pair (two units), any other lead
// one unit, and continuation bytes with no lead before them none.
struct Character {
    size_t bytes;
    size_t units;
};

Character characterAt(std::string_view text, size_t index)
{
    size_t end = index + 1;
    while (end < text.size() && Utf8::isContinuation(text[end])) ++end;
    return {end - index, Utf8::utf16Units(text[index])};
}

// Cuts the text into pieces of at most `width` UTF-16 units, in order. A piece
// that would end inside a surrogate pair ends before the pair, and the next
// piece starts with it. An empty text has no pieces.
std::vector<std::string_view> piecesOf(std::string_view text, size_t width)
{
    width = std::max<size_t>(width, 1);
    std::vector<std::string_view> pieces;
    size_t index = 0;
    while (index < text.size()) {
        const size_t start = index;
        size_t units = 0;
        while (index < text.size()) {
            const Character character = characterAt(text, index);
            // A width of one cannot hold a pair; it then goes alone rather
            // than never.
            if (units + character.units > width && units > 0) break;
            index += character.bytes;
            units += character.units;
            if (units >= width) break;
        }
        pieces.push_back(text.substr(start, index - start));
    }
    return pieces;
}

long long lengthOf(std::string_view text)
{
    return static_cast<long long>(Utf8::utf16Length(text));
}

// Whether the text form of the value is shorter than `width` units. A
// character takes at most three bytes per UTF-16 unit, so no more than three
// bytes per unit of the text form need be made, however large the value.
bool isShorterThan(const Value &value, long long width)
{
    const size_t limit = static_cast<size_t>(3 * width);
    const std::string text = ValueText::ofAtMost(value, limit);
    return text.size() <= limit && lengthOf(text) < width;
}

// Byte arrays count as lists of integers.
bool isList(const Value &value)
{
    return value.is_array() || value.is_binary();
}

size_t itemCount(const Value &list)
{
    return list.is_binary() ? list.get_binary().size() : list.size();
}

// The text between double quotes, every run of carriage returns and line
// feeds turned into one space.
std::string quotedOnOneLine(std::string_view text)
{
    std::string out = "\"";
    bool inBreak = false;
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            if (!inBreak) out += ' ';
            inBreak = true;
            continue;
        }
        inBreak = false;
        out += c;
    }
    out += '"';
    return out;
}

std::string withoutLineFeeds(std::string text)
{
    std::erase(text, '\n');
    return text;
}

std::string addressOf(const std::shared_ptr<const HttpRequest> &request)
{
    return request ? HttpAddress::redacted(request->fullAddress) : "null";
}

// Points the logger at the print of the body in hand for as long as it lives.
class PrintingBody {
public:
    PrintingBody(BodyPrint *&slot, BodyPrint &print)
        : m_slot(slot)
    {
        m_slot = &print;
    }
    ~PrintingBody() { m_slot = nullptr; }
    PrintingBody(const PrintingBody &) = delete;
    PrintingBody &operator=(const PrintingBody &) = delete;

private:
    BodyPrint *&m_slot;
};

// "text/html" of "text/html; charset=utf-8"; a type of more than a line is cut.
std::string mediaTypeOf(const std::string &contentType)
{
    const std::string type = shown(Ascii::trimmed(std::string_view(contentType).substr(0, contentType.find(';'))));
    if (type.empty()) return "no stated type";
    return std::string(piecesOf(type, 60).front());
}

} // namespace

void PrettyHttpLogger::onRequest(const HttpRequest &request)
{
    const DeveloperLogBatch lines; // the hook's lines leave together, when it ends
    try {
        printRequestHeader(request);
        printMapAsTable(request.queryParameters, "Query Parameters");

        Value table = Value::object();
        Value contentType; // absent unless the request names one
        bool contentTypeFound = false;
        if (request.headers.is_object()) {
            // The names of a map are distinct: each row goes at the end, without
            // the search that table[name] makes.
            auto &rows = table.get_ref<Value::object_t &>();
            rows.reserve(request.headers.size() + 5);
            for (const auto &[name, value] : request.headers.items()) {
                rows.emplace_back(CredentialHeader::shownName(name),
                                  CredentialHeader::isSecret(name) ? Value(std::string(DeveloperLog::credentialMask))
                                                                   : value);
                if (!contentTypeFound && Ascii::equalsIgnoringCase(name, "content-type")) {
                    contentType = value;
                    contentTypeFound = true;
                }
            }
        }
        table["contentType"] = contentType;
        table["responseType"] = std::string(responseFormName(request.responseForm));
        table["followRedirects"] = request.followRedirects;
        table["connectTimeout"] = nullptr;
        table["receiveTimeout"] = nullptr;
        printMapAsTable(table, "Headers");

        printMapAsTable(request.extras, "Extras");
    } catch (...) {
        // The log must never get in the way of the request.
    }
}

void PrettyHttpLogger::onResponse(const HttpResponse &response)
{
    const DeveloperLogBatch lines;
    try {
        printResponseHeader(response);
    } catch (...) {
    }
}

void PrettyHttpLogger::onError(const HttpFailure &failure)
{
    const DeveloperLogBatch lines;
    try {
        // The status box is for a status the request refused; any other
        // failure, one that came with the answer's head included, is told by
        // its kind and message.
        if (failure.isRefusedStatus()) {
            const auto &response = failure.response();
            const std::string status = response ? std::to_string(response->statusCode) : "null";
            const std::string message = response ? response->statusMessage : "null";
            const std::string address = response ? addressOf(response->request) : "null";
            printBoxed("HttpError ║ Status: " + status + " " + message, address);
            if (response && (!response->data.is_null() || response->bodyCut)) {
                writeLine("╔ " + std::string(httpFailureKindName(failure.kind())));
                printRefusedBody(*response);
            }
            printLine();
            writeLine("");
        } else {
            printBoxed("HttpError ║ " + std::string(httpFailureKindName(failure.kind())), failure.message());
        }
    } catch (...) {
    }
}

void PrettyHttpLogger::printLine() const
{
    static const std::string line = [] {
        std::string rule = "╚";
        for (int i = 0; i < maxWidth; ++i) rule += "═";
        return rule + "╝";
    }();
    writeLine(line);
}

void PrettyHttpLogger::printBoxed(std::string_view header, std::string_view body) const
{
    writeLine("");
    writeLine("╔╣ " + std::string(header));
    writeLine("║  " + std::string(body));
    printLine();
}

void PrettyHttpLogger::printRequestHeader(const HttpRequest &request) const
{
    printBoxed("Request ║ " + request.method + " ", HttpAddress::redacted(request.fullAddress));
}

void PrettyHttpLogger::printResponseHeader(const HttpResponse &response) const
{
    const std::string method = response.request ? response.request->method : "null";
    printBoxed("Response ║ " + method + " ║ Status: " + std::to_string(response.statusCode) + " "
                   + response.statusMessage,
               addressOf(response.request));
}

void PrettyHttpLogger::printMapAsTable(const Value &map, std::string_view title) const
{
    if (!map.is_object() || map.empty()) return;
    writeLine("╔ " + std::string(title) + " ");
    for (const auto &[key, value] : map.items()) printKV(key, value);
    printLine();
}

void PrettyHttpLogger::printKV(std::string_view key, const Value &value) const
{
    const std::string prefix = "╟ " + shown(key) + ": ";
    const std::string text = shown(ValueText::of(value));
    if (lengthOf(prefix) + lengthOf(text) <= maxWidth) {
        writeLine(prefix + text);
    } else {
        writeLine(prefix);
        printBlock(text);
    }
}

void PrettyHttpLogger::printBlock(std::string_view text) const
{
    // A large failed body is cut as it is when it is valid, not copied first.
    const std::string repaired = Utf8::isValid(text) ? std::string() : shown(text);
    const std::string_view valid = repaired.empty() ? text : std::string_view(repaired);
    const std::vector<std::string_view> pieces = piecesOf(valid, maxWidth);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string line = "║ " + std::string(pieces[i]);
        if (m_bodyPrint && !m_bodyPrint->admit(line)) {
            m_bodyPrint->leaveOut(pieces.size() - i - 1, valid.size() - static_cast<size_t>(pieces[i].data() - valid.data()));
            return;
        }
        writeLine(line);
    }
}

std::string PrettyHttpLogger::indent(int tabs) const
{
    std::string out;
    for (int i = 0; i < tabs; ++i) out += tabStep;
    return out;
}

bool PrettyHttpLogger::canFlattenMap(const Value &map) const
{
    for (const auto &[key, value] : map.items()) {
        if (value.is_object() || isList(value)) return false;
    }
    return isShorterThan(map, maxWidth);
}

bool PrettyHttpLogger::canFlattenList(const Value &list) const
{
    return itemCount(list) < 10 && isShorterThan(list, maxWidth);
}

void PrettyHttpLogger::printResponse(const HttpResponse &response) const
{
    const Value &data = response.data;
    if (data.is_null()) return;
    if (data.is_object()) {
        printPrettyMap(data);
    } else if (isList(data)) {
        writeLine("║" + indent() + "[");
        printList(data);
        writeLine("║" + indent() + "]");
    } else {
        printBlock(ValueText::of(data));
    }
}

void PrettyHttpLogger::printRefusedBody(const HttpResponse &response)
{
    BodyLogBudget *const budget = response.request ? response.request->logBudget.get() : nullptr;
    if (budget && budget->isSpent()) {
        if (budget->takeNotice()) {
            writeLine("║ … " + ByteSize::text(budget->share())
                      + " of bodies shown for this capture: each body from here on is told by its length and type");
        }
        printBodyInBrief(response);
        return;
    }
    const std::size_t limit = budget ? budget->nextBody() : BodyLogBudget::bodyShare;
    BodyPrint print(limit);
    {
        const PrintingBody printing(m_bodyPrint, print);
        printResponse(response);
    }
    // A body printed short has taken all it was given.
    if (budget) budget->spend(print.isCut() ? limit : print.printed());
    printBodyCut(response, print);
}

void PrettyHttpLogger::printBodyCut(const HttpResponse &response, const BodyPrint &print) const
{
    const bool restUnread = response.bodyCut && !response.bytesNotKept;
    const std::string unread = restUnread ? "; the rest was not read" : "";
    const std::uint64_t bytes = print.bytesLeftOut() + response.bytesNotKept.value_or(0);
    if (print.isCut() && (response.data.is_object() || response.data.is_array())) {
        // A map or a list is told by its lines.
        writeLine("║ … " + std::to_string(print.linesLeftOut()) + " more lines not shown" + unread);
    } else if (bytes > 0) {
        writeLine("║ … " + std::to_string(bytes) + " more bytes not shown" + unread);
    } else if (restUnread) {
        writeLine("║ … the rest was not read and is not shown");
    }
}

void PrettyHttpLogger::printBodyInBrief(const HttpResponse &response) const
{
    const std::uint64_t bytes = response.bodySize + response.bytesNotKept.value_or(0);
    const bool restUnread = response.bodyCut && !response.bytesNotKept;
    writeLine("║ … " + std::to_string(bytes) + (restUnread ? " bytes and more" : " bytes") + " of "
              + mediaTypeOf(response.contentType) + " not shown");
}

void PrettyHttpLogger::writeBodyLine(std::string_view line) const
{
    if (!m_bodyPrint || m_bodyPrint->admit(line)) writeLine(line);
}

void PrettyHttpLogger::printPrettyMap(const Value &map, int tabs, bool isListItem, bool isLast) const
{
    const std::string outer = indent(tabs);
    const std::string inner = indent(tabs + 1);
    if (tabs == 1 || isListItem) writeBodyLine("║" + outer + "{");

    const size_t count = map.size();
    size_t position = 0;
    for (const auto &[key, value] : map.items()) {
        const bool last = position++ == count - 1;
        const std::string comma = last ? "" : ",";
        if (value.is_object()) {
            if (canFlattenMap(value)) {
                writeBodyLine("║" + inner + " " + key + ": " + ValueText::of(value) + comma);
            } else {
                writeBodyLine("║" + inner + " " + key + ": {");
                printPrettyMap(value, tabs + 1);
            }
        } else if (isList(value)) {
            if (canFlattenList(value)) {
                writeBodyLine("║" + inner + " " + key + ": " + ValueText::of(value));
            } else {
                writeBodyLine("║" + inner + " " + key + ": [");
                printList(value, tabs + 1);
                writeBodyLine("║" + inner + " ]" + comma);
            }
        } else {
            const std::string text =
                shown(withoutLineFeeds(value.is_string() ? quotedOnOneLine(value.get_ref<const std::string &>())
                                                         : ValueText::of(value)));
            const long long innerLength = lengthOf(inner);
            const long long width = maxWidth - innerLength;
            if (lengthOf(text) + innerLength > width) {
                const size_t pieceWidth = static_cast<size_t>(std::max<long long>(width, 1));
                for (const std::string_view piece : piecesOf(text, pieceWidth)) {
                    writeBodyLine("║" + inner + " " + std::string(piece));
                }
            } else {
                writeBodyLine("║" + inner + " " + key + ": " + text + comma);
            }
        }
    }

    writeBodyLine("║" + outer + "}" + (isListItem && !isLast ? "," : ""));
}

void PrettyHttpLogger::printList(const Value &list, int tabs) const
{
    const std::string itemIndent = indent(tabs + 2);
    if (list.is_binary()) {
        const auto &bytes = list.get_binary();
        for (size_t i = 0; i < bytes.size(); ++i) {
            const std::string comma = i + 1 == bytes.size() ? "" : ",";
            const std::string line = "║" + itemIndent + " " + std::to_string(static_cast<unsigned>(bytes[i])) + comma;
            if (m_bodyPrint && !m_bodyPrint->admit(line)) {
                m_bodyPrint->leaveOut(bytes.size() - i - 1, bytes.size() - i);
                return;
            }
            writeLine(line);
        }
        return;
    }
    const size_t count = list.size();
    for (size_t i = 0; i < count; ++i) {
        const Value &item = list[i];
        const bool last = i + 1 == count;
        const std::string comma = last ? "" : ",";
        if (item.is_object() && canFlattenMap(item)) {
            writeBodyLine("║" + indent(tabs) + "  " + ValueText::of(item) + comma);
        } else if (item.is_object()) {
            printPrettyMap(item, tabs + 1, true, last);
        } else {
            writeBodyLine("║" + itemIndent + " " + ValueText::of(item) + comma);
        }
    }
}
