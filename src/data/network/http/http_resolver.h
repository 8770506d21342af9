#pragma once

#include <string>

#include <qcoro/qcorotask.h>

#include "data/network/http/http_response.h"
#include "platform/file_target.h"
#include "models/value.h"

// The requests of the system and the checks on their responses.

// One GET of the page through the shared client with the given headers.
QCoro::Task<HttpResponse> getRequest(std::string url, Value headers);

// The response's text decoded as JSON, or the text itself when it is not
// JSON (or nests deeper than JsonDecoding::maxDepth). Fails with
// RequestError outside 200–300 (after logging an error line).
Value resolveResponse(HttpResponse response);

// One GET of an asset as bytes, without following redirects, written to the
// target file once accepted. Only 200–299 is accepted: an error page or a
// redirect answer is never stored as the asset. The body is streamed into a
// part file in the target's folder as it arrives, never held whole in
// memory, and takes the target's place only once complete.
QCoro::Task<HttpResponse> download(std::string url, FileTarget target, Value headers);

// True when the response carries data or a stored body; fails with
// RequestError otherwise.
bool resolveDownload(const HttpResponse &response);

// The text that stands for a response: compact JSON for a map, else the
// text form of its data.
std::string responseText(const HttpResponse &response);
