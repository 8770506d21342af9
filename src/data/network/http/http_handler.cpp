/*
 * Thin coroutine layer over the request functions of http_resolver. A page fetch sends the request
 * and then resolves its body, a streamed fetch leaves the body to the sink, and a download goes to
 * a file and is then checked. Failures leave as exceptions through co_await, so a returned value
 * means success.
 */
#include "data/network/http/http_handler.h"

#include "data/network/http/http_resolver.h"

Value HttpHandler::headers = Value::object();

QCoro::Task<WebsiteContent> HttpHandler::getWebsiteContent(std::string url, std::shared_ptr<Cancellation> cancellation)
{
    // A copy, because the request consumes its headers by move and the shared ones must stay
    // intact.
    Value current = headers;
    HttpResponse response = co_await getRequest(std::move(url), std::move(current), std::move(cancellation));
    WebsiteContent page;
    // Taken out before resolveResponse consumes the whole response, as it returns the value and
    // shape alone.
    page.undecodedBody = std::move(response.undecodedBody);
    page.address = std::move(response.realAddress);
    // A body of 42 gives the number 42; [1] gives a null value with shape array.
    ResolvedContent resolved = resolveResponse(std::move(response));
    page.content = std::move(resolved.value);
    page.shape = resolved.shape;
    co_return std::move(page);
}

QCoro::Task<std::string> HttpHandler::streamWebsiteContent(std::string url, Value headers,
                                                           std::shared_ptr<BodySink> sink,
                                                           std::shared_ptr<Cancellation> cancellation,
                                                           std::shared_ptr<BodyLogBudget> logBudget)
{
    HttpResponse response = co_await getRequest(std::move(url), std::move(headers), std::move(cancellation),
                                                std::move(sink), std::move(logBudget));
    co_return std::move(response.realAddress);
}

QCoro::Task<bool> HttpHandler::downloadFile(std::string url, FileTarget target,
                                            std::shared_ptr<Cancellation> cancellation,
                                            std::shared_ptr<BodyLogBudget> logBudget)
{
    HttpResponse response = co_await download(std::move(url), std::move(target), Value::object(),
                                              std::move(cancellation), std::move(logBudget));
    resolveDownload(response);
    co_return true;
}

QCoro::Task<bool> HttpHandler::downloadFile(std::string url, std::string path)
{
    // Runs before the request, so a path that fails here sends nothing.
    FileTarget target = FileTarget::at(path); // fails as the task's failure
    co_return co_await downloadFile(std::move(url), std::move(target));
}
