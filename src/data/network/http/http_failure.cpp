/*
 * Builds the exception the HTTP client throws: a kind, a technical message and, where known, the
 * request, the response and a cause. The what() text is put together once in the constructor,
 * while a summary can be added later through withSummary().
 */
#include "data/network/http/http_failure.h"

#include "data/network/http/failure_texts.h"
#include "data/network/http/http_address.h"

std::string_view httpFailureKindName(HttpFailureKind kind)
{
    switch (kind) {
    case HttpFailureKind::badRequest: return "badRequest";
    case HttpFailureKind::connectionError: return "connectionError";
    case HttpFailureKind::badCertificate: return "badCertificate";
    case HttpFailureKind::redirectLimit: return "redirectLimit";
    case HttpFailureKind::badResponse: return "badResponse";
    case HttpFailureKind::proxyRefused: return "proxyRefused";
    case HttpFailureKind::bodyTooLarge: return "bodyTooLarge";
    case HttpFailureKind::headersTooLarge: return "headersTooLarge";
    case HttpFailureKind::undecodableBody: return "undecodableBody";
    case HttpFailureKind::outOfMemory: return "outOfMemory";
    case HttpFailureKind::fileWriteFailed: return "fileWriteFailed";
    case HttpFailureKind::cancelled: return "cancelled";
    }
    // Reached for a value outside the enumerators; a new kind needs its own case above.
    return "unknown";
}

// The description reads the members, not the parameters, which have been moved from by then. This
// relies on m_kind and m_message being declared before m_description.
HttpFailure::HttpFailure(HttpFailureKind kind, std::string message, std::shared_ptr<const HttpRequest> request,
                         std::optional<HttpResponse> response, std::string cause)
    : m_kind(kind)
    , m_message(std::move(message))
    , m_request(std::move(request))
    , m_response(std::move(response))
    , m_cause(std::move(cause))
    , m_description("HttpFailure [" + std::string(httpFailureKindName(m_kind)) + "]: " + m_message)
{
}

HttpFailure HttpFailure::badResponse(HttpResponse response)
{
    // Copied out first, because the response is moved away in the return below.
    const auto request = response.request;
    std::string message = FailureTexts::told(
        FailureCause::serverRefused, {{}, {}, FailureTexts::statusText(response.statusCode, response.statusMessage)});
    // The address is redacted, as the message may end up in a log.
    if (request) message += " for " + HttpAddress::redacted(request->fullAddress);
    return HttpFailure(HttpFailureKind::badResponse, std::move(message), request, std::move(response));
}

HttpFailure &HttpFailure::withSummary(std::string summary)
{
    // Leaves message() and what() as they were.
    m_summary = std::move(summary);
    return *this;
}
