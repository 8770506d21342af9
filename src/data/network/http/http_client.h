#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include <qcoro/qcorotask.h>

#include "data/network/http/curl_multi.h"
#include "data/network/http/http_address.h"
#include "data/network/http/http_failure.h"
#include "data/network/http/http_interceptor.h"
#include "data/network/http/http_limits.h"
#include "data/network/http/http_request.h"
#include "data/network/http/http_response.h"

class CurlTransfer;
struct BodyRules;

// The HTTP client: GET requests on libcurl, run on the Qt event loop of the
// thread that owns it, with an interceptor chain and redirect following.
// Only http and https addresses are fetched; a header that is not a valid
// name or whose value holds CR, LF or NUL fails the request before anything
// is sent; no header the request log masks (CredentialHeader::isSecret)
// follows a redirect to another origin.
// Every transfer is held to the client's limits: a connection that takes too
// long, an answer that stalls or drips, a body too large to hold and one that
// inflates like a compression bomb all fail it. A request's cancellation, or
// cancelAll, stops it at once.
class HttpClient : public QObject {
    Q_OBJECT

public:
    explicit HttpClient(QObject *parent = nullptr);

    std::vector<std::shared_ptr<HttpInterceptor>> &interceptors() { return m_interceptors; }

    const HttpLimits &limits() const { return m_limits; }
    // Applies to transfers started from then on.
    void setLimits(const HttpLimits &limits) { m_limits = limits; }

    // Completes with the accepted response or fails with HttpFailure.
    QCoro::Task<HttpResponse> send(HttpRequest request);

    // Ends every transfer in flight as its request's cancellation would: the
    // requests fail as cancelled, their coroutines resumed from the event loop.
    void cancelAll();

private:
    QCoro::Task<HttpResponse> exchange(std::shared_ptr<const HttpRequest> request, HttpAddress address);
    HttpResponse responseOf(const std::shared_ptr<const HttpRequest> &request, CurlTransfer &transfer,
                            std::string realAddress) const;
    // The status, reason phrase, content type and address of the answer, without a body.
    static HttpResponse responseHead(const std::shared_ptr<const HttpRequest> &request, const CurlTransfer &transfer,
                                     std::string realAddress);
    BodyRules rulesFor(const HttpRequest &request) const;
    // Why the transfer failed, naming the proxy it went through, if any, and
    // the day the server's certificate expired, when that is why and it is known.
    HttpFailure transferFailure(const std::shared_ptr<const HttpRequest> &request, const CurlTransfer &transfer,
                                const HttpAddress &address, const std::optional<std::string> &expiryDay) const;
    // Whether a file or folder of certificate authorities is there to check servers against.
    bool hasCertificateAuthorities(const CurlTransfer &transfer) const;

    void notifyRequest(const HttpRequest &request);
    void notifyResponse(const HttpResponse &response);
    void notifyError(const HttpFailure &failure);

    CurlMulti m_multi;
    HttpLimits m_limits;
    std::vector<std::shared_ptr<HttpInterceptor>> m_interceptors;
};
