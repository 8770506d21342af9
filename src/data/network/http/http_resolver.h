#pragma once

#include <memory>
#include <string>

#include <qcoro/qcorotask.h>

#include "data/network/http/body_sink.h"
#include "data/network/http/cancellation.h"
#include "data/network/http/http_response.h"
#include "models/json_decoding.h"
#include "models/value.h"
#include "platform/files/file_target.h"
#include "utils/body_log_budget.h"

// The requests of the system and the checks on their responses.

// One GET of the page through the shared client with the given headers;
// cancelling `cancellation` (when given) stops it at once. With a sink, an
// accepted body is handed to it as it arrives, and the response carries no
// data. A refused body is logged within `logBudget` (when given).
QCoro::Task<HttpResponse> getRequest(std::string url, Value headers,
                                     std::shared_ptr<Cancellation> cancellation = nullptr,
                                     std::shared_ptr<BodySink> sink = nullptr,
                                     std::shared_ptr<BodyLogBudget> logBudget = nullptr);

// What a page's response stands for: its text, or the JSON value that text
// is when that is a string or a scalar (number, boolean, null). A JSON list or
// map, which a page of hundreds of megabytes may be, is never built: only its
// shape is told, and the value is absent.
struct ResolvedContent {
    Value value;
    JsonShape shape = JsonShape::notJson; // the text's shape as JSON
};

// The response's text decoded as JSON where it is a JSON string or scalar,
// the shape alone for a JSON list or map, or the text itself when it is not
// JSON (or nests deeper than JsonDecoding::maxDepth). Fails with RequestError
// outside 200–300 (after logging an error line).
ResolvedContent resolveResponse(HttpResponse response);

// What a body's data (ResponseBody::transform's) stands for, read as
// resolveResponse reads an accepted response's: for a body that is read
// whole without a response of its own.
ResolvedContent resolveContent(Value data);

// One GET of an asset as bytes, without following redirects, written to the
// target file once accepted. Only 200–299 is accepted, and of it neither
// 204 nor 205 (no content), nor 206 (part of one) unless the headers ask for
// a range: an error page, a redirect answer or a part is never stored as the
// asset. The body is streamed into a
// part file in the target's folder as it arrives, never held whole in
// memory, and takes the target's place only once complete. Cancelling
// `cancellation` (when given) stops it at once and discards the part file.
// A refused body is logged within `logBudget` (when given).
QCoro::Task<HttpResponse> download(std::string url, FileTarget target, Value headers,
                                   std::shared_ptr<Cancellation> cancellation = nullptr,
                                   std::shared_ptr<BodyLogBudget> logBudget = nullptr);

// Fails with RequestError (after logging an error line) when the response
// carries neither data nor a stored body; does nothing otherwise.
void resolveDownload(const HttpResponse &response);

// The text that stands for a response: compact JSON for a map, else the
// text form of its data.
std::string responseText(const HttpResponse &response);
