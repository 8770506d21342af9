#pragma once

#include <string>
#include <string_view>

#include "data/network/http/http_interceptor.h"
#include "models/value.h"

class BodyPrint;

// Writes every request, every accepted response and every failure to the
// developer log as framed, table-like text, 90 characters wide, one log call
// per line and no name; the lines of one hook call leave together
// (DeveloperLogBatch). It only watches: the objects go on unchanged, and
// nothing it does can make a hook throw.
//
// Lengths and cut positions count UTF-16 code units; a cut never splits a
// character, so a piece that would end inside a surrogate pair ends before it.
// Request bodies, response headers and the bodies of accepted responses are
// never printed; secret headers (CredentialHeader::isSecret) and the password
// of an address are masked.
// A refused body is printed up to BodyLogBudget::bodyShare bytes of log text,
// and the refused bodies of one capture up to its budget (the request's
// logBudget) in all; past that, a body is told in one line by its length and
// type, and the first time that happens a line says why. A body printed short,
// or that the client cut short, is followed by one line telling how much of it
// is not shown.
class PrettyHttpLogger : public HttpInterceptor {
public:
    PrettyHttpLogger() = default;

    void onRequest(const HttpRequest &request) override;
    void onResponse(const HttpResponse &response) override;
    void onError(const HttpFailure &failure) override;

private:
    static constexpr int maxWidth = 90;
    static constexpr std::string_view tabStep = "    ";
    static constexpr int initialTab = 1;

    void printLine() const;
    void printBoxed(std::string_view header, std::string_view body) const;
    void printRequestHeader(const HttpRequest &request) const;
    void printResponseHeader(const HttpResponse &response) const;
    void printMapAsTable(const Value &map, std::string_view title) const;
    void printKV(std::string_view key, const Value &value) const;
    void printBlock(std::string_view text) const;
    std::string indent(int tabs = initialTab) const;
    bool canFlattenMap(const Value &map) const;
    bool canFlattenList(const Value &list) const;
    void printResponse(const HttpResponse &response) const;
    // The refused body of a response, held to its share of the log.
    void printRefusedBody(const HttpResponse &response);
    // The line after a body printed short or cut short: how much of it is not shown.
    void printBodyCut(const HttpResponse &response, const BodyPrint &print) const;
    // The one line that stands for a body once the capture's share is spent.
    void printBodyInBrief(const HttpResponse &response) const;
    // A line of a body: written unless the body's share is spent.
    void writeBodyLine(std::string_view line) const;
    void printPrettyMap(const Value &map, int tabs = initialTab, bool isListItem = false, bool isLast = false) const;
    void printList(const Value &list, int tabs = initialTab) const;

    // While a refused body is printed: what its lines may take.
    BodyPrint *m_bodyPrint = nullptr;
};
