#include "data/network/http/http_resolver.h"

#include "data/network/http/http_client.h"
#include "data/network/http/http_service.h"
#include "models/request_error.h"
#include "platform/developer_log.h"
#include "platform/file_operations.h"

namespace {

[[noreturn]] void failWith(const HttpResponse &response)
{
    DeveloperLog::log("Error: " + responseText(response) + " , " + std::to_string(response.statusCode));
    throw RequestError(response.statusCode, response.statusMessage, response.data);
}

} // namespace

QCoro::Task<HttpResponse> getRequest(std::string url, Value headers)
{
    HttpRequest request;
    request.address = std::move(url);
    request.headers = std::move(headers);
    co_return co_await HttpService::client().send(std::move(request));
}

Value resolveResponse(const HttpResponse &response)
{
    if (response.statusCode < 200 || response.statusCode > 300) failWith(response);
    const std::string text = responseText(response);
    Value decoded = Value::parse(text, nullptr, /*allow_exceptions=*/false);
    if (decoded.is_discarded()) return text;
    return decoded;
}

QCoro::Task<HttpResponse> download(std::string url, std::string path, Value headers)
{
    HttpRequest request;
    request.address = std::move(url);
    request.headers = std::move(headers);
    request.responseForm = ResponseForm::bytes;
    request.followRedirects = false;
    request.acceptStatus = [](int status) { return status >= 200 && status <= 299; };
    HttpResponse response = co_await HttpService::client().send(std::move(request));
    co_await FileOperations::writeBytes(path, response.data.get_binary());
    co_return response;
}

bool resolveDownload(const HttpResponse &response)
{
    if (response.data.is_null()) failWith(response);
    return true;
}

std::string responseText(const HttpResponse &response)
{
    if (response.data.is_object()) return response.data.dump(-1, ' ', false, Value::error_handler_t::replace);
    return ValueText::of(response.data);
}
