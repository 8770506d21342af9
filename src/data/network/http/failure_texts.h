#pragma once

#include <string>
#include <string_view>

// Why a request failed, as the person who asked is told it. Each cause has
// one text, and every text is in one table (failure_texts.cpp):
//     FailureTexts::told(FailureCause::brokeOff, {.server = "127.0.0.1:80"})
//     // "The connection to 127.0.0.1:80 broke off"
enum class FailureCause {
    serverNotFound,
    couldNotConnect,
    connectTimedOut,
    brokeOff,
    headersTooLarge,
    encodingNotKnown,
    encodingNotDecoded,
    secureConnectionFailed,
    clientCertificateAsked,
    noAuthorities,
    certificateNotTrusted,
    certificateExpired,
    certificateExpiredOn,
    certificateNotYetValid,
    certificateForAnotherName,
    certificateSelfSigned,
    certificateUnknownAuthority,
    outOfMemory,
    answerOutOfMemory,
    proxyNotFound,
    proxyNotConnected,
    proxyTimedOut,
    proxyRefusedTunnel,
    proxyRefusedRequest,
    redirectedTooOften,
    pageRefused,   // the page was answered with a status its capture does not take
    serverRefused, // any request was (HttpFailure::badResponse)
};

// What a text names: the server as host and port ("127.0.0.1:8080"), or the
// proxy in the proxy's texts; the server's host alone; and the one detail its
// cause has (a time, an encoding, a date, a status, a byte count).
struct FailureSubject {
    std::string server;
    std::string host;
    std::string detail;
};

namespace FailureTexts {

std::string told(FailureCause cause, const FailureSubject &subject);

// A status as the texts name it: "404 Not Found", or "404" without a
// reason phrase.
std::string statusText(long status, std::string_view reason);

} // namespace FailureTexts
