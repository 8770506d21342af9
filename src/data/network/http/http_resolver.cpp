#include "data/network/http/http_resolver.h"

#include "data/network/http/http_client.h"
#include "data/network/http/http_service.h"
#include "models/request_error.h"
#include "platform/files/part_file.h"
#include "platform/log/developer_log.h"
#include "text/ascii.h"

namespace {

// Compact JSON for a map, else the text form of the data.
std::string textOf(const Value &data)
{
    if (data.is_object()) return data.dump(-1, ' ', false, Value::error_handler_t::replace);
    return ValueText::of(data);
}

[[noreturn]] void failWith(const HttpResponse &response)
{
    DeveloperLog::log("Error: " + responseText(response) + " , " + std::to_string(response.statusCode));
    throw RequestError(response.statusCode, response.statusMessage, response.data);
}

} // namespace

QCoro::Task<HttpResponse> getRequest(std::string url, Value headers, std::shared_ptr<Cancellation> cancellation,
                                     std::shared_ptr<BodySink> sink, std::shared_ptr<BodyLogBudget> logBudget)
{
    HttpRequest request;
    request.address = std::move(url);
    request.headers = std::move(headers);
    request.cancellation = std::move(cancellation);
    request.bodySink = std::move(sink);
    request.logBudget = std::move(logBudget);
    co_return co_await HttpService::client().send(std::move(request));
}

ResolvedContent resolveResponse(HttpResponse response)
{
    if (response.statusCode < 200 || response.statusCode > 300) failWith(response);
    return resolveContent(std::move(response.data));
}

ResolvedContent resolveContent(Value data)
{
    // A text that is not JSON is the result itself, not a copy of it.
    std::string text = data.is_string() ? std::move(data.get_ref<std::string &>()) : textOf(data);
    JsonDecoding::Reading reading = JsonDecoding::read(text, /*buildListsAndMaps=*/false);
    if (reading.value) return {std::move(*reading.value), reading.shape};
    if (reading.shape == JsonShape::notJson) return {std::move(text), JsonShape::notJson};
    return {nullptr, reading.shape}; // a list or a map: its shape alone
}

QCoro::Task<HttpResponse> download(std::string url, FileTarget target, Value headers,
                                   std::shared_ptr<Cancellation> cancellation, std::shared_ptr<BodyLogBudget> logBudget)
{
    HttpRequest request;
    request.address = std::move(url);
    request.headers = std::move(headers);
    request.cancellation = std::move(cancellation);
    request.logBudget = std::move(logBudget);
    request.responseForm = ResponseForm::bytes;
    request.followRedirects = false;
    bool asksForRange = false;
    for (const auto &[name, value] : request.headers.items()) {
        if (Ascii::equalsIgnoringCase(name, "range") && !value.is_null()) asksForRange = true;
    }
    // No content (204, 205) is no asset, and part of one (206) is an asset
    // only when a part was asked for.
    request.acceptStatus = [asksForRange](int status) {
        if (status == 204 || status == 205) return false;
        if (status == 206) return asksForRange;
        return status >= 200 && status <= 299;
    };
    request.saveBodyTo = std::move(target);
    // An accepted body came into a part file beside the target as it
    // arrived, and is in the target's place once the response is here.
    co_return co_await HttpService::client().send(std::move(request));
}

void resolveDownload(const HttpResponse &response)
{
    if (response.data.is_null() && !response.storedBody) failWith(response);
}

std::string responseText(const HttpResponse &response)
{
    return textOf(response.data);
}
