#pragma once

#include <string>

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
    proxyNotFound,
    proxyNotConnected,
    proxyTimedOut,
    proxyRefusedTunnel,
    proxyRefusedRequest,
    redirectedTooOften,
};

// What a text names: the server as host and port ("127.0.0.1:8080"), or the
// proxy in the proxy's texts; the server's host alone; and the one detail its
// cause has (a time, an encoding, a date, a status).
struct FailureSubject {
    std::string server;
    std::string host;
    std::string detail;
};

namespace FailureTexts {

std::string told(FailureCause cause, const FailureSubject &subject);

} // namespace FailureTexts
