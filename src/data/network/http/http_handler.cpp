#include "data/network/http/http_handler.h"

#include "data/network/http/http_resolver.h"

Value HttpHandler::headers = Value::object();

QCoro::Task<WebsiteContent> HttpHandler::getWebsiteContent(std::string url)
{
    Value current = headers;
    HttpResponse response = co_await getRequest(std::move(url), std::move(current));
    Value content = resolveResponse(response);
    co_return WebsiteContent{std::move(content), std::move(response.body), std::move(response.realAddress)};
}

QCoro::Task<bool> HttpHandler::downloadFile(std::string url, std::string path)
{
    HttpResponse response = co_await download(std::move(url), std::move(path), Value::object());
    co_return resolveDownload(response);
}
