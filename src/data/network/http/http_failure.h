#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "data/network/http/http_request.h"
#include "data/network/http/http_response.h"

enum class HttpFailureKind {
    badRequest,      // refused before anything was sent: address, scheme or header
    connectionError, // name resolution, connection or transfer broke down
    badCertificate,  // the TLS peer could not be verified
    redirectLimit,   // more redirects than the request allows
    badResponse,     // the status was not accepted; the response is attached
    proxyRefused,    // the proxy refused the tunnel or the request
    bodyTooLarge,    // the body passed the size limit, or inflated past the inflation bound
    headersTooLarge, // the answer's header lines passed the client's bound or libcurl's
    undecodableBody, // the body's content encoding is not known, or did not decode
    outOfMemory,     // memory for the request or its answer could not be had
    fileWriteFailed, // the body could not be written to its file
    cancelled,       // stopped by its cancellation or the client's cancelAll
};

std::string_view httpFailureKindName(HttpFailureKind kind);

// A failure raised by the HTTP client.
class HttpFailure : public std::exception {
public:
    HttpFailure(HttpFailureKind kind, std::string message, std::shared_ptr<const HttpRequest> request,
                std::optional<HttpResponse> response = std::nullopt, std::string cause = {});

    // The status of the response was not accepted.
    static HttpFailure badResponse(HttpResponse response);

    // The failure in one line for the person who asked, without the
    // technical detail of message() ("Could not connect to 127.0.0.1:9").
    const std::string &summary() const { return m_summary.empty() ? m_message : m_summary; }
    HttpFailure &withSummary(std::string summary);
    // Whether the server answered with a status the request does not accept.
    bool isRefusedStatus() const { return m_kind == HttpFailureKind::badResponse; }

    HttpFailureKind kind() const { return m_kind; }
    const std::string &message() const { return m_message; }
    const std::shared_ptr<const HttpRequest> &request() const { return m_request; }
    const std::optional<HttpResponse> &response() const { return m_response; }
    const std::string &cause() const { return m_cause; }

    // "HttpFailure [kind]: message"
    const char *what() const noexcept override { return m_description.c_str(); }

private:
    HttpFailureKind m_kind;
    std::string m_message;
    std::shared_ptr<const HttpRequest> m_request;
    std::optional<HttpResponse> m_response;
    std::string m_cause;
    std::string m_description;
    std::string m_summary;
};
