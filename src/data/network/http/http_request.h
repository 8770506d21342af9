#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "models/value.h"
#include "platform/files/file_target.h"

class BodyLogBudget;
class BodySink;
class Cancellation;

// How the body of a response is handed over.
enum class ResponseForm {
    plain, // decoded as UTF-8 text; JSON content types decoded as JSON
    bytes, // the whole body as one byte array
};

inline std::string_view responseFormName(ResponseForm form)
{
    return form == ResponseForm::bytes ? "bytes" : "plain";
}

// The settings of one request, as the client sends it and as interceptors see it.
struct HttpRequest {
    std::string method = "GET";
    std::string address;     // as the caller gave it
    std::string fullAddress; // parsed, dot segments removed; filled in by the client
    Value headers = Value::object(); // name → value, in order; absent values are not sent
    ResponseForm responseForm = ResponseForm::plain;
    bool followRedirects = true;
    int maxRedirects = 5;
    // Which statuses are accepted; any other fails with a bad-response failure.
    std::function<bool(int status)> acceptStatus = [](int status) { return status >= 200 && status <= 299; };
    // When set, an accepted body is not held in memory but streamed into a
    // part file for this target, made in the target's open folder, and put
    // in the target's place before the response is handed over.
    FileTarget saveBodyTo;
    // When set (and saveBodyTo is not), an accepted body is handed to it as
    // it arrives and neither held nor decoded: the response carries no data.
    std::shared_ptr<BodySink> bodySink;
    // When set, cancelling it ends the request's transfer at once and the
    // request fails as cancelled.
    std::shared_ptr<Cancellation> cancellation;
    // How much of a refused body the request log may print, shared by the
    // requests of one capture; without one, each body has only its own share.
    std::shared_ptr<BodyLogBudget> logBudget;
    Value queryParameters = Value::object();
    Value extras = Value::object();
};
