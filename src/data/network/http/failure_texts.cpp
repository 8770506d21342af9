#include "data/network/http/failure_texts.h"

#include <array>
#include <string_view>
#include <utility>

namespace {

// {server}, {host} and {detail} stand for the parts of the subject; with a
// proxy, {server} is the proxy.
constexpr std::array texts{
    std::pair{FailureCause::serverNotFound, "Could not find the server {host}"},
    std::pair{FailureCause::couldNotConnect, "Could not connect to {server}"},
    std::pair{FailureCause::connectTimedOut, "Could not connect to {server} within {detail}"},
    std::pair{FailureCause::brokeOff, "The connection to {server} broke off"},
    std::pair{FailureCause::headersTooLarge, "The headers of the answer from {server} are too large"},
    std::pair{FailureCause::encodingNotKnown, "The answer from {server} is encoded as {detail}, which is not known"},
    std::pair{FailureCause::encodingNotDecoded,
              "The answer from {server} is encoded as {detail}, which could not be decoded"},
    std::pair{FailureCause::secureConnectionFailed, "Could not make a secure connection to {server}"},
    std::pair{FailureCause::clientCertificateAsked, "The server {host} asks for a client certificate"},
    std::pair{FailureCause::noAuthorities, "No certificate authorities are installed to check {host}"},
    std::pair{FailureCause::certificateNotTrusted, "The certificate of {host} is not trusted"},
    std::pair{FailureCause::certificateExpired, "The certificate of {host} has expired"},
    std::pair{FailureCause::certificateExpiredOn, "The certificate of {host} expired on {detail}"},
    std::pair{FailureCause::certificateNotYetValid, "The certificate of {host} is not valid yet"},
    std::pair{FailureCause::certificateForAnotherName, "The certificate of {host} was issued for another name"},
    std::pair{FailureCause::certificateSelfSigned, "The certificate of {host} is self-signed"},
    std::pair{FailureCause::certificateUnknownAuthority, "The certificate of {host} is signed by an unknown authority"},
    std::pair{FailureCause::outOfMemory, "Not enough memory for the request"},
    std::pair{FailureCause::answerOutOfMemory, "Not enough memory for the answer ({detail} bytes received)"},
    std::pair{FailureCause::proxyNotFound, "Could not find the proxy {server}"},
    std::pair{FailureCause::proxyNotConnected, "Could not connect to the proxy {server}"},
    std::pair{FailureCause::proxyTimedOut, "Could not connect to the proxy {server} within {detail}"},
    std::pair{FailureCause::proxyRefusedTunnel, "The proxy refused the tunnel ({detail})"},
    std::pair{FailureCause::proxyRefusedRequest, "The proxy refused the request ({detail})"},
    std::pair{FailureCause::redirectedTooOften, "The page redirected more than {detail} times"},
    std::pair{FailureCause::pageRefused, "The page answered {detail}"},
    std::pair{FailureCause::serverRefused, "The server answered {detail}"},
};

std::string_view textOf(FailureCause cause)
{
    for (const auto &[which, text] : texts) {
        if (which == cause) return text;
    }
    return "The request failed";
}

} // namespace

std::string FailureTexts::told(FailureCause cause, const FailureSubject &subject)
{
    const std::string_view text = textOf(cause);
    std::string told;
    told.reserve(text.size() + subject.server.size() + subject.detail.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t open = text.find('{', at);
        const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
        if (close == std::string_view::npos) {
            told.append(text.substr(at));
            break;
        }
        told.append(text.substr(at, open - at));
        const std::string_view name = text.substr(open + 1, close - open - 1);
        if (name == "server") told += subject.server;
        else if (name == "host") told += subject.host;
        else told += subject.detail;
        at = close + 1;
    }
    return told;
}

std::string FailureTexts::statusText(long status, std::string_view reason)
{
    std::string text = std::to_string(status);
    if (!reason.empty()) {
        text += ' ';
        text += reason;
    }
    return text;
}
