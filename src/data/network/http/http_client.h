#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include <qcoro/qcorotask.h>

#include "data/network/http/curl_multi.h"
#include "data/network/http/http_address.h"
#include "data/network/http/http_failure.h"
#include "data/network/http/http_interceptor.h"
#include "data/network/http/http_request.h"
#include "data/network/http/http_response.h"

// The HTTP client: GET requests on libcurl, run on the Qt event loop of the
// thread that owns it, with an interceptor chain and redirect following.
// Only http and https addresses are fetched; a header that is not a valid
// name or whose value holds CR, LF or NUL fails the request before anything
// is sent; credentials are not forwarded when a redirect leaves the origin.
class HttpClient : public QObject {
    Q_OBJECT

public:
    explicit HttpClient(QObject *parent = nullptr);

    std::vector<std::shared_ptr<HttpInterceptor>> &interceptors() { return m_interceptors; }

    // Completes with the accepted response or fails with HttpFailure.
    QCoro::Task<HttpResponse> send(HttpRequest request);

private:
    QCoro::Task<HttpResponse> exchange(std::shared_ptr<const HttpRequest> request, HttpAddress address);
    HttpResponse responseOf(const std::shared_ptr<const HttpRequest> &request, class CurlTransfer &transfer,
                            std::string realAddress) const;

    void notifyRequest(const HttpRequest &request);
    void notifyResponse(const HttpResponse &response);
    void notifyError(const HttpFailure &failure);

    CurlMulti m_multi;
    std::vector<std::shared_ptr<HttpInterceptor>> m_interceptors;
};
