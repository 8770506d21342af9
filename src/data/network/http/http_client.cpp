#include "data/network/http/http_client.h"

#include <algorithm>
#include <stdexcept>

#include "data/network/http/credential_header.h"
#include "data/network/http/curl_library.h"
#include "data/network/http/curl_transfer.h"
#include "data/network/http/header_names.h"
#include "data/network/http/response_body.h"

namespace {

struct HeaderLine {
    std::string name;
    std::string line;
};

bool isTokenCharacter(unsigned char c)
{
    return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isToken(std::string_view name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return isTokenCharacter(c); });
}

bool isRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The request's headers as libcurl lines, checked so that no name or value can
// inject a header of its own. Headers with an absent value are not sent.
std::vector<HeaderLine> headerLines(const std::shared_ptr<const HttpRequest> &request)
{
    std::vector<HeaderLine> lines;
    for (const auto &[name, value] : request->headers.items()) {
        if (value.is_null()) continue;
        if (!isToken(name)) {
            throw HttpFailure(HttpFailureKind::badRequest,
                              "The header name \"" + name + "\" is not a valid HTTP header name", request);
        }
        const std::string text = ValueText::of(value);
        if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
            throw HttpFailure(HttpFailureKind::badRequest,
                              "The value of the header \"" + name + "\" holds a line break or a NUL character",
                              request);
        }
        const bool blank = text.find_first_not_of(" \t") == std::string::npos;
        // "Name;" is libcurl's way to send a header with an empty value.
        lines.push_back({name, blank ? name + ";" : name + ": " + text});
    }
    return lines;
}

std::vector<std::string> linesOf(const std::vector<HeaderLine> &headers)
{
    std::vector<std::string> lines;
    lines.reserve(headers.size());
    for (const auto &header : headers) lines.push_back(header.line);
    return lines;
}

HttpFailure transferFailure(const std::shared_ptr<const HttpRequest> &request, const CurlTransfer &transfer)
{
    HttpFailureKind kind = HttpFailureKind::connectionError;
    switch (transfer.result()) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        kind = HttpFailureKind::badCertificate;
        break;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        kind = HttpFailureKind::badRequest;
        break;
    default:
        break;
    }
    return HttpFailure(kind, transfer.errorText(), request, std::nullopt, curl().easy_strerror(transfer.result()));
}

} // namespace

HttpClient::HttpClient(QObject *parent)
    : QObject(parent)
    , m_multi(this)
{
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest settings)
{
    auto request = std::make_shared<HttpRequest>(std::move(settings));
    request->headers = HeaderNames::merged(std::move(request->headers)); // what the log shows is what is sent
    std::optional<HttpFailure> failure;
    try {
        try {
            CurlLibrary::get();
        } catch (const CurlUnavailable &error) {
            throw HttpFailure(HttpFailureKind::connectionError, error.what(), request);
        }
        std::optional<HttpAddress> address;
        try {
            address = HttpAddress::parse(request->address);
        } catch (const std::invalid_argument &error) {
            throw HttpFailure(HttpFailureKind::badRequest, error.what(), request);
        }
        request->fullAddress = address->text();
        notifyRequest(*request);
        HttpResponse response = co_await exchange(request, std::move(*address));
        if (!request->acceptStatus(response.statusCode)) throw HttpFailure::badResponse(std::move(response));
        notifyResponse(response);
        co_return response;
    } catch (const HttpFailure &caught) {
        failure = caught;
    }
    notifyError(*failure);
    throw *failure;
}

QCoro::Task<HttpResponse> HttpClient::exchange(std::shared_ptr<const HttpRequest> request, HttpAddress address)
{
    std::vector<HeaderLine> headers = headerLines(request);
    int redirects = 0;
    for (;;) {
        CurlTransfer transfer(address.text(), linesOf(headers));
        m_multi.start(transfer);
        co_await transfer.finished();
        if (transfer.result() != CURLE_OK) throw transferFailure(request, transfer);

        const std::string location = transfer.redirectAddress();
        if (!request->followRedirects || !isRedirect(transfer.statusCode()) || location.empty()) {
            co_return responseOf(request, transfer, address.text());
        }
        if (++redirects > request->maxRedirects) {
            throw HttpFailure(HttpFailureKind::redirectLimit,
                              "Stopped after " + std::to_string(request->maxRedirects) + " redirects at "
                                  + HttpAddress::redacted(address.text()),
                              request);
        }
        HttpAddress next = address;
        try {
            next = HttpAddress::parse(location);
        } catch (const std::invalid_argument &error) {
            throw HttpFailure(HttpFailureKind::badRequest, std::string("Redirect refused: ") + error.what(), request);
        }
        if (!next.sameOrigin(address)) {
            std::erase_if(headers, [](const HeaderLine &header) { return CredentialHeader::matches(header.name); });
        }
        address = std::move(next);
    }
}

HttpResponse HttpClient::responseOf(const std::shared_ptr<const HttpRequest> &request, CurlTransfer &transfer,
                                    std::string realAddress) const
{
    HttpResponse response;
    response.request = request;
    response.statusCode = static_cast<int>(transfer.statusCode());
    response.statusMessage = transfer.statusMessage();
    response.contentType = transfer.contentType();
    response.realAddress = std::move(realAddress);
    if (request->responseForm == ResponseForm::plain) {
        const auto &body = transfer.body();
        response.body.assign(reinterpret_cast<const char *>(body.data()), body.size());
    }
    response.data = ResponseBody::transform(std::move(transfer.body()), request->responseForm, response.contentType);
    return response;
}

void HttpClient::notifyRequest(const HttpRequest &request)
{
    for (const auto &interceptor : m_interceptors) interceptor->onRequest(request);
}

void HttpClient::notifyResponse(const HttpResponse &response)
{
    for (const auto &interceptor : m_interceptors) interceptor->onResponse(response);
}

void HttpClient::notifyError(const HttpFailure &failure)
{
    for (const auto &interceptor : m_interceptors) interceptor->onError(failure);
}
