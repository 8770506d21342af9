#pragma once

#include <memory>
#include <string>

#include <qcoro/qcorotask.h>

#include "data/network/http/body_sink.h"
#include "data/network/http/cancellation.h"
#include "models/json_decoding.h"
#include "models/value.h"
#include "platform/files/file_target.h"
#include "utils/body_log_budget.h"

// What a page fetch yields: the content (text, or a decoded JSON string or
// scalar; absent for a JSON list or map, which is never built), the content's
// shape as JSON, the body's bytes as received when they are not the content's
// text (a page that is not valid UTF-8), and the address that finally answered.
struct WebsiteContent {
    Value content;
    JsonShape shape = JsonShape::notJson;
    std::string undecodedBody;
    std::string address;
};

// The façade the screen calls. A refused body is logged within the
// `logBudget` given (that of the capture the request is made for).
class HttpHandler {
public:
    // The user's request headers for the page fetch: name → value, in order.
    // Replaced as a whole, never changed in place, as the headers are saved.
    // A capture takes its copy as it starts and hands it down to its fetch
    // (streamWebsiteContent); getWebsiteContent reads them as it is called.
    static Value headers;

    // Fetches the page with the current headers. Cancelling `cancellation`
    // stops the fetch at once; it then fails as cancelled.
    static QCoro::Task<WebsiteContent> getWebsiteContent(std::string url,
                                                         std::shared_ptr<Cancellation> cancellation = nullptr);

    // Fetches the page with the given headers, handing its body to `sink` as
    // it arrives instead of holding it. Cancelling `cancellation` stops the
    // fetch at once; it then fails as cancelled. Completes with the address
    // that finally answered.
    static QCoro::Task<std::string> streamWebsiteContent(std::string url, Value headers, std::shared_ptr<BodySink> sink,
                                                         std::shared_ptr<Cancellation> cancellation = nullptr,
                                                         std::shared_ptr<BodyLogBudget> logBudget = nullptr);

    // Fetches an asset as bytes, without the user's headers, into the target
    // file; the path form opens the file's folder by its path first.
    // Cancelling `cancellation` stops the transfer at once and discards what
    // came of the body. Completes with true once the file is in place, and
    // fails otherwise.
    static QCoro::Task<bool> downloadFile(std::string url, FileTarget target,
                                          std::shared_ptr<Cancellation> cancellation = nullptr,
                                          std::shared_ptr<BodyLogBudget> logBudget = nullptr);
    static QCoro::Task<bool> downloadFile(std::string url, std::string path);
};
