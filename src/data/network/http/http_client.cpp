/*
 * Fetches an address over libcurl as a coroutine and reports the outcome to the interceptors. A
 * request passes from send() into exchange(), which runs one CurlTransfer per address and loops
 * while redirects are followed; the answer comes back through responseOf(), and a broken transfer
 * through transferFailure(). Failures are thrown as HttpFailure from wherever they are found, and
 * send() catches them in one place to notify the interceptors. The transfers share m_multi, which
 * starts and stops them, and m_limits, which sets their bounds and supplies the numbers in the
 * failure texts.
 */
#include "data/network/http/http_client.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <utility>

#include "data/network/http/body_rules.h"
#include "data/network/http/cancellation.h"
#include "data/network/http/certificate_expiry.h"
#include "data/network/http/certificate_verdict.h"
#include "data/network/http/content_encodings.h"
#include "data/network/http/credential_header.h"
#include "data/network/http/curl_library.h"
#include "data/network/http/curl_transfer.h"
#include "data/network/http/environment_proxy.h"
#include "data/network/http/failure_texts.h"
#include "data/network/http/header_names.h"
#include "data/network/http/response_body.h"
#include "data/network/http/transfer_stop.h"
#include "platform/files/part_file.h"
#include "platform/files/utf8_path.h"
#include "text/ascii.h"

namespace {

struct HeaderLine {
    std::string name;
    std::string line;
};

bool isTokenCharacter(unsigned char c)
{
    // Letters, digits and these marks make up an HTTP token. Colon, space and line breaks are not
    // among them, so an accepted name cannot end early or begin another line.
    return Ascii::isAlphanumeric(static_cast<char>(c)) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isToken(std::string_view name)
{
    // The test for an empty name is needed because all_of is true for an empty range.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return isTokenCharacter(c); });
}

// The request's headers as libcurl lines, checked so that no name or value can
// inject a header of its own. Headers with an absent value are not sent.
std::vector<HeaderLine> headerLines(const std::shared_ptr<const HttpRequest> &request)
{
    std::vector<HeaderLine> lines;
    for (const auto &[name, value] : request->headers.items()) {
        if (value.is_null()) continue;
        // The name is checked before the value, so the message about a bad value below can quote
        // the name as it is.
        if (!isToken(name)) {
            throw HttpFailure(HttpFailureKind::badRequest,
                              "The header name \"" + CredentialHeader::shownName(name)
                                  + "\" is not a valid HTTP header name", request);
        }
        const std::string text = ValueText::of(value);
        // The length of 3 is given because the view would otherwise end at the NUL and leave it
        // out of the search. The message names the header but not its value.
        if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
            throw HttpFailure(HttpFailureKind::badRequest,
                              "The value of the header \"" + name + "\" holds a line break or a NUL character",
                              request);
        }
        // An empty text also gives npos here, so "" and "  " both count as blank.
        const bool blank = text.find_first_not_of(" \t") == std::string::npos;
        // "Name;" is libcurl's way to send a header with an empty value.
        lines.push_back({name, blank ? name + ";" : name + ": " + text});
    }
    return lines;
}

// Built anew for every transfer, since a redirect may have removed headers from the list in
// between.
std::vector<std::string> linesOf(const std::vector<HeaderLine> &headers)
{
    std::vector<std::string> lines;
    lines.reserve(headers.size());
    for (const auto &header : headers) lines.push_back(header.line);
    return lines;
}

// "60 s", "0.25 s"
std::string seconds(std::chrono::milliseconds duration)
{
    // Whole seconds first: 250 ms gives "0", 60000 ms gives "60" and skips the fraction.
    std::string text = std::to_string(duration.count() / 1000);
    if (const auto rest = duration.count() % 1000) {
        // Adding 1000 keeps the leading zeros: a rest of 5 becomes "1005", then "005", so 1005 ms
        // reads "1.005 s". The rest is not zero, so the loop that strips zeros stops at a digit
        // before the string runs empty.
        std::string fraction = std::to_string(1000 + rest).substr(1);
        while (fraction.back() == '0') fraction.pop_back();
        text += "." + fraction;
    }
    return text + " s";
}

// A limit in the largest binary unit that holds it whole: "256 MiB", "1 KiB",
// "1000 bytes".
std::string exactSize(std::size_t bytes)
{
    for (const auto &[shift, unit] : {std::pair{20, " MiB"}, std::pair{10, " KiB"}}) {
        // Shifting down and back up shows whether anything was lost. 268435456 gives 256 and comes
        // back the same, hence "256 MiB"; 1536 gives 0 for MiB and 1 for KiB, which comes back as
        // 1024, so it stays "1536 bytes". Zero fails the first test and reads "0 bytes".
        const std::size_t whole = bytes >> shift;
        if (whole > 0 && whole << shift == bytes) return std::to_string(whole) + unit;
    }
    return std::to_string(bytes) + " bytes";
}

// The reason phrases of the statuses a proxy refuses with, for one that sent none.
std::string_view usualReason(long status)
{
    // The views point at literals and so outlast the call. A status not listed gives an empty
    // view, which leaves the status without a reason phrase.
    switch (status) {
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 407: return "Proxy Authentication Required";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return {};
    }
}

// "407 Proxy Authentication Required": the status with the reason phrase of
// the last status line, or the usual one.
std::string statusText(const CurlTransfer &transfer, long status)
{
    std::string reason = transfer.statusMessage();
    if (reason.empty()) reason = usualReason(status);
    return FailureTexts::statusText(status, reason);
}

// A file, or a folder with something in it: where certificate authorities
// may be found. A folder left empty holds none.
bool holdsSomething(const std::string &path)
{
    if (path.empty()) return false;
    // With an error code passed in, a path that cannot be read does not throw: the iterator then
    // equals the end iterator, and the answer is false as for an empty folder.
    std::error_code error;
    const std::filesystem::path place = Utf8Path::from(path);
    if (std::filesystem::is_directory(place, error)) {
        return std::filesystem::directory_iterator(place, error) != std::filesystem::directory_iterator();
    }
    return std::filesystem::exists(place, error);
}

// CURLE_TOO_LARGE, from libcurl 8.6 on: an answer's header line, or its
// header lines together, past libcurl's bound.
constexpr CURLcode tooLarge = static_cast<CURLcode>(100);

// Shared by the check ahead of a transfer and by a transfer stopped midway, so both read the same
// to the caller.
HttpFailure cancelled(const std::shared_ptr<const HttpRequest> &request)
{
    return HttpFailure(HttpFailureKind::cancelled, "The transfer was stopped", request);
}

} // namespace

HttpClient::HttpClient(QObject *parent)
    : QObject(parent)
    , m_multi(this)
{
}

// Runs a request from start to end. The inner try blocks turn errors of other types into
// HttpFailure, and the outer handlers pass that on to the interceptors before it leaves.
QCoro::Task<HttpResponse> HttpClient::send(HttpRequest settings)
{
    // Shared, because the response and any failure keep the request after this coroutine has
    // ended.
    auto request = std::make_shared<HttpRequest>(std::move(settings));
    request->headers = HeaderNames::merged(std::move(request->headers)); // what the log shows is what is sent
    try {
        try {
            CurlLibrary::get();
        } catch (const CurlUnavailable &error) {
            throw HttpFailure(HttpFailureKind::connectionError, error.what(), request);
        }
        // Declared outside the try so that the parsed address is still there for the exchange
        // below.
        std::optional<HttpAddress> address;
        try {
            address = HttpAddress::parse(request->address);
        } catch (const std::invalid_argument &error) {
            throw HttpFailure(HttpFailureKind::badRequest, error.what(), request);
        }
        // Set before the interceptors see the request; HttpFailure::badResponse() also reads it
        // for its message. A failure before this point reaches onError with no onRequest ahead of
        // it, while a bad header, found in exchange(), comes after onRequest.
        request->fullAddress = address->text();
        notifyRequest(*request);
        HttpResponse response = co_await exchange(request, std::move(*address));
        // The status is judged before the commit, so commit() is not reached for a refused answer.
        // The response moves into the failure, which carries it to the caller.
        if (!request->acceptStatus(response.statusCode)) throw HttpFailure::badResponse(std::move(response));
        if (response.storedBody) {
            try {
                // Done before onResponse, so interceptors hear of a success once the file is
                // committed. A failed commit turns the accepted answer into fileWriteFailed.
                response.storedBody->commit();
            } catch (const std::exception &error) {
                throw HttpFailure(HttpFailureKind::fileWriteFailed, error.what(), request);
            }
        }
        notifyResponse(response);
        co_return std::move(response);
    } catch (const HttpFailure &failure) {
        notifyError(failure);
        throw; // the same failure, not a copy of a body that may be large
    } catch (const std::bad_alloc &) {
        // Raised inside a handler, this failure is not caught by the handler above, so it has to
        // notify the interceptors itself, and does so once.
        const HttpFailure failure(HttpFailureKind::outOfMemory, FailureTexts::told(FailureCause::outOfMemory, {}),
                                  request);
        notifyError(failure);
        throw failure;
    }
}

// The parameters are taken by value because the coroutine suspends: they live in its frame, where
// a reference could outlast what it refers to. The address is the one currently being fetched and
// changes with every redirect followed.
QCoro::Task<HttpResponse> HttpClient::exchange(std::shared_ptr<const HttpRequest> request, HttpAddress address)
{
    // Checked once, before the first transfer. From here on the list can only shrink.
    std::vector<HeaderLine> headers = headerLines(request);
    int redirects = 0;
    for (;;) {
        // Also between redirects: a cancelled request starts no other transfer.
        if (request->cancellation && request->cancellation->isCancelled()) throw cancelled(request);
        // Belongs to one pass of the loop, so every redirect followed gets a fresh transfer.
        std::optional<CurlTransfer> transfer;
        try {
            transfer.emplace(address.text(), linesOf(headers), rulesFor(*request), m_limits);
        } catch (const CurlOptionRefused &error) {
            // Running out of memory while setting up is kept apart from an option libcurl will not
            // take, which is laid to the request.
            throw HttpFailure(error.code() == CURLE_OUT_OF_MEMORY ? HttpFailureKind::outOfMemory
                                                                 : HttpFailureKind::badRequest,
                              error.what(), request);
        }
        // Set up before the start so that a cancellation finds its hook from the first moment. The
        // lambda refers to the transfer, so the hook is declared after it and is therefore
        // destroyed before it.
        const Cancellation::Hook stopping(request->cancellation, [this, &transfer] { m_multi.stop(*transfer); });
        m_multi.start(*transfer);
        co_await transfer->finished();
        // Comes before the other outcomes because the file's own error text is at hand here;
        // transferFailure() has no text for this stop.
        if (transfer->stop() == TransferStop::fileFailed) {
            throw HttpFailure(HttpFailureKind::fileWriteFailed, transfer->stopText(), request);
        }
        // What came of a refused answer before it was cut short is all that is wanted of it.
        // Nor is anything of a redirect's body, which is never read to its end when long.
        const bool complete = transfer->result() == CURLE_OK || transfer->stop() == TransferStop::bodyCut
                              || transfer->stop() == TransferStop::redirectBodyLeft;
        if (!complete) {
            // Looked up here because it takes another await, which transferFailure(), a plain
            // function, cannot do. It stays empty unless the verdict says the certificate has
            // expired.
            std::optional<std::string> expiryDay;
            if (transfer->result() == CURLE_PEER_FAILED_VERIFICATION
                && CertificateVerdict::hasExpired(transfer->certificateVerdict())) {
                expiryDay = co_await CertificateExpiry::of(m_multi, address.text(), m_limits, request->cancellation);
            }
            throw transferFailure(request, *transfer, address, expiryDay);
        }
        // Reached even when libcurl reports success, so a complete transfer alone does not prove
        // that there is a status and a full set of headers.
        if (!transfer->headerBlockEnded()) {
            // Closed before the empty line that ends the headers: no answer to take.
            const std::string server = address.host() + ":" + address.port();
            throw HttpFailure(HttpFailureKind::connectionError,
                              "The answer from " + server + " ended within its header block", request)
                .withSummary(FailureTexts::told(FailureCause::brokeOff, {server, address.host(), {}}));
        }
        // A plain proxy answers for the server it is asked to fetch from.
        // Which proxy, if any, is looked up only for such an answer.
        const auto proxy = transfer->statusCode() == 407 && address.scheme() == "http"
                               ? EnvironmentProxy::serverFor(address)
                               : std::nullopt;
        // Without a proxy for this address a 407 came from the server itself, and goes on below
        // like any other status. For https a proxy's refusal shows in the tunnel status, which
        // transferFailure() handles.
        if (proxy) {
            const std::string status = statusText(*transfer, 407);
            throw HttpFailure(HttpFailureKind::proxyRefused,
                              "The proxy " + *proxy + " refused the request for "
                                  + HttpAddress::redacted(address.text()) + " (" + status + ")",
                              request, responseHead(request, *transfer, address.text()))
                .withSummary(FailureTexts::told(FailureCause::proxyRefusedRequest, {*proxy, address.host(), status}));
        }
        try {
            transfer->settleStore();
        } catch (const std::bad_alloc &) {
            // bad_alloc is also a std::exception, so it needs this handler ahead of the next one
            // to reach send() as outOfMemory rather than as a file error.
            throw;
        } catch (const std::exception &error) {
            throw HttpFailure(HttpFailureKind::fileWriteFailed, error.what(), request);
        }

        // With redirects off, a 302 is returned like any other answer, and send() puts it to the
        // request's acceptStatus.
        if (!request->followRedirects || !transfer->isRedirect()) {
            co_return responseOf(request, *transfer, address.text());
        }
        // Counted before the comparison: with maxRedirects at 5 the fifth redirect is followed (5
        // > 5 is false) and the sixth fails. With 0 the first one fails.
        if (++redirects > request->maxRedirects) {
            throw HttpFailure(HttpFailureKind::redirectLimit,
                              "Stopped after " + std::to_string(request->maxRedirects) + " redirects at "
                                  + HttpAddress::redacted(address.text()),
                              request)
                .withSummary(FailureTexts::told(FailureCause::redirectedTooOften,
                                                {address.host() + ":" + address.port(), address.host(),
                                                 std::to_string(request->maxRedirects)}));
        }
        // Resolved against the address just fetched, not the first one, so a relative location is
        // read from where the chain now stands.
        HttpAddress next = address;
        try {
            next = address.resolve(transfer->location());
        } catch (const std::invalid_argument &error) {
            throw HttpFailure(HttpFailureKind::badRequest, std::string("Redirect refused: ") + error.what(), request);
        }
        // Tested before the origin, since going from https to http changes the origin too and
        // would then lose just the secret headers. From https on one host to https on another, the
        // harmless headers stay and the secret ones go. What is removed is not restored by a later
        // redirect.
        if (address.scheme() == "https" && next.scheme() == "http") {
            // None of the user's headers goes on in clear.
            headers.clear();
        } else if (!next.sameOrigin(address)) {
            // A secret goes no further than the origin it was given for, and
            // once left behind it stays behind, also on a way back.
            std::erase_if(headers, [](const HeaderLine &header) { return CredentialHeader::isSecret(header.name); });
        }
        address = std::move(next);
    }
}

void HttpClient::cancelAll()
{
    m_multi.stopAll();
}

BodyRules HttpClient::rulesFor(const HttpRequest &request) const
{
    BodyRules rules;
    rules.memoryLimit = m_limits.maxBodyBytes;
    rules.fileTarget = request.saveBodyTo;
    rules.sink = request.bodySink;
    rules.accepts = request.acceptStatus;
    rules.refusedLimit = m_limits.maxRefusedBodyBytes;
    // With redirects off, the redirect is itself the answer, so its body has to be read.
    rules.skipRedirectBodies = request.followRedirects;
    return rules;
}

// Takes the body or the file out of the transfer, so it can be called once per transfer, after the
// store is settled.
HttpResponse HttpClient::responseOf(const std::shared_ptr<const HttpRequest> &request, CurlTransfer &transfer,
                                    std::string realAddress) const
{
    HttpResponse response = responseHead(request, transfer, std::move(realAddress));
    // With a body kept in a file, the response leaves here with its data, body size and cut marks
    // untouched.
    if (std::unique_ptr<PartFile> file = transfer.takeFile()) {
        response.storedBody = std::move(file);
        return response;
    }
    // An accepted body may be a page of hundreds of megabytes: a JSON list or
    // map in it is never built. A refused one is short, and is decoded whole
    // for the request log unless it was cut.
    using JsonDecoded = ResponseBody::JsonDecoded;
    JsonDecoded json = request->acceptStatus(response.statusCode) ? JsonDecoded::scalars : JsonDecoded::all;
    if (transfer.stop() == TransferStop::bodyCut) {
        // A cut body is most likely broken off inside its JSON, so no decoding is tried.
        json = JsonDecoded::none;
        response.bodyCut = true;
        const std::optional<std::uint64_t> announced = transfer.announcedBodySize();
        // The comparison keeps the unsigned subtraction from wrapping. With 1000 bytes announced
        // and 600 kept, bytesNotKept is 400; with no size announced it is left as it was.
        if (announced && *announced > transfer.bodySize()) response.bytesNotKept = *announced - transfer.bodySize();
    }
    response.bodySize = transfer.bodySize();
    // The content type was filled in by responseHead() and helps decide the form, so the head has
    // to be built first.
    ResponseBody::Transformed body =
        ResponseBody::transform(transfer.takeBody(), request->responseForm, response.contentType, json);
    response.data = std::move(body.data);
    response.undecodedBody = std::move(body.undecodedBody);
    return response;
}

// Leaves the transfer as it is, so failures can attach the head too. The address is the last one
// fetched, which after a redirect differs from the request's own.
HttpResponse HttpClient::responseHead(const std::shared_ptr<const HttpRequest> &request,
                                      const CurlTransfer &transfer, std::string realAddress)
{
    HttpResponse response;
    response.request = request;
    response.statusCode = static_cast<int>(transfer.statusCode());
    response.statusMessage = transfer.statusMessage();
    response.contentType = transfer.contentType();
    response.realAddress = std::move(realAddress);
    return response;
}

// Goes from the most specific reason to the most general, and the first match wins. The client's
// own stop comes first, then the proxy, then header, decoding and client certificate cases that
// libcurl reports under broader codes, and last the plain result code. Moving a later check up
// would hide the more exact text.
HttpFailure HttpClient::transferFailure(const std::shared_ptr<const HttpRequest> &request,
                                        const CurlTransfer &transfer, const HttpAddress &address,
                                        const std::optional<std::string> &expiryDay) const
{
    const std::optional<std::string> proxy = EnvironmentProxy::serverFor(address);
    const std::string server = address.host() + ":" + address.port();
    const auto told = [&](FailureCause cause, std::string detail = {}) {
        return FailureTexts::told(cause, {server, address.host(), std::move(detail)});
    };
    // The summary is set when there is a text for it; otherwise HttpFailure::summary() falls back
    // to the message. libcurl's wording of the result goes along as the cause.
    const auto failure = [&](HttpFailureKind kind, std::string message, std::string summary = {}) {
        HttpFailure made(kind, std::move(message), request, std::nullopt, curl().easy_strerror(transfer.result()));
        if (!summary.empty()) made.withSummary(std::move(summary));
        return made;
    };
    // The answer came, but its body could not be taken.
    const auto withoutBody = [&](HttpFailureKind kind, std::string message) {
        // Attaches the status and content type, so a caller can still see what the server
        // answered.
        return HttpFailure(kind, std::move(message), request, responseHead(request, transfer, address.text()));
    };
    const std::string errorText = transfer.errorText();

    // When the client ended the transfer, libcurl's result tells just that it was interrupted; the
    // stop holds the reason.
    switch (transfer.stop()) {
    case TransferStop::stalled:
        return failure(HttpFailureKind::connectionError,
                       "No answer from the server for " + seconds(m_limits.stallTimeout));
    case TransferStop::tooSlow:
        return failure(HttpFailureKind::connectionError,
                       "The server sent less than " + exactSize(m_limits.minBytesPerStallTimeout) + " in "
                           + seconds(m_limits.stallTimeout));
    case TransferStop::inflated:
        return withoutBody(HttpFailureKind::bodyTooLarge, "The answer inflates more than " + std::to_string(m_limits.inflationRatio) + "-fold");
    case TransferStop::cancelled:
        return cancelled(request);
    case TransferStop::bodyTooLarge:
        return withoutBody(HttpFailureKind::bodyTooLarge, "The page is larger than " + exactSize(m_limits.maxBodyBytes));
    case TransferStop::outOfMemory:
        return withoutBody(HttpFailureKind::outOfMemory,
                           told(FailureCause::answerOutOfMemory, std::to_string(transfer.bodySize())));
    case TransferStop::headersTooLarge:
        return failure(HttpFailureKind::headersTooLarge,
                       "The answer from " + server + " has more than " + exactSize(m_limits.maxHeaderBytes)
                           + " of header lines",
                       told(FailureCause::headersTooLarge));
    case TransferStop::fileFailed: // raised with the file's own error before this
    // exchange() takes a cut body and a skipped redirect body as complete, so neither leads here
    // as a failure.
    case TransferStop::bodyCut:
    case TransferStop::redirectBodyLeft:
    case TransferStop::none:
        break;
    }

    // A proxy that would not open a tunnel to the server.
    if (const long tunnel = transfer.tunnelStatus(); tunnel >= 300 || (tunnel > 0 && tunnel < 200)) {
        // Reached for 100 to 199 and for 300 and up; a 2xx means the tunnel opened. A 407 without
        // a reason phrase reads "407 Proxy Authentication Required".
        const std::string status = statusText(transfer, tunnel);
        return failure(HttpFailureKind::proxyRefused,
                       (proxy ? "The proxy " + *proxy : std::string("The proxy")) + " refused the tunnel to " + server
                           + " (" + status + ")",
                       told(FailureCause::proxyRefusedTunnel, status));
    }
    if (proxy) {
        // The proxy stands in the server's place here, because these results concern reaching the
        // proxy and say nothing about the server behind it. Other results fall through to the
        // checks shared with direct connections.
        const FailureSubject atProxy{*proxy, address.host(), seconds(m_limits.connectTimeout)};
        switch (transfer.result()) {
        case CURLE_OPERATION_TIMEDOUT:
            return failure(HttpFailureKind::connectionError, FailureTexts::told(FailureCause::proxyTimedOut, atProxy));
        case CURLE_COULDNT_RESOLVE_PROXY:
            return failure(HttpFailureKind::connectionError, errorText,
                           FailureTexts::told(FailureCause::proxyNotFound, atProxy));
        case CURLE_COULDNT_CONNECT:
            return failure(HttpFailureKind::connectionError, errorText,
                           FailureTexts::told(FailureCause::proxyNotConnected, atProxy));
        default:
            break;
        }
    }

    // Within the header block, libcurl runs out of room for one line too
    // long to hold (before 8.6, as memory it could not have).
    const bool headerLineTooLong = transfer.connected() && !transfer.headerBlockEnded()
                                   && (transfer.result() == CURLE_OUT_OF_MEMORY || transfer.result() == tooLarge);
    // Both conditions on the connection matter: running out of memory before connecting, or after
    // the headers ended, is not about a header line and is left to the result switch.
    if (headerLineTooLong) {
        return failure(HttpFailureKind::headersTooLarge,
                       "A header line from " + server + " is longer than libcurl takes (" + errorText + ")",
                       told(FailureCause::headersTooLarge));
    }
    // A decoder that cannot go on fails as a write libcurl could not make.
    const bool undecodable = transfer.result() == CURLE_BAD_CONTENT_ENCODING
                             || (transfer.result() == CURLE_WRITE_ERROR && !transfer.contentEncoding().empty());
    if (undecodable) {
        // A name here means the server used an encoding that is not known; an empty one means the
        // encoding is known but the data did not decode. A write error without any content
        // encoding does not come here and ends in the default case.
        const std::string unknown = ContentEncodings::unknownIn(transfer.contentEncoding());
        return withoutBody(HttpFailureKind::undecodableBody, errorText)
            .withSummary(unknown.empty() ? told(FailureCause::encodingNotDecoded, transfer.contentEncoding())
                                         : told(FailureCause::encodingNotKnown, unknown));
    }
    // TLS 1.3 servers refuse a connection without a client certificate
    // once the handshake is over, with an alert the TLS library names.
    if (transfer.result() == CURLE_SSL_CLIENTCERT
        || Ascii::lowered(errorText).find("alert certificate required") != std::string::npos) {
        // Tested before the result switch, since the alert arrives after the handshake and may
        // come under a general code such as CURLE_RECV_ERROR, which would read as a broken
        // connection.
        return failure(HttpFailureKind::badCertificate, errorText, told(FailureCause::clientCertificateAsked));
    }

    switch (transfer.result()) {
    case CURLE_OPERATION_TIMEDOUT: // the only time-out libcurl is given
        return failure(HttpFailureKind::connectionError,
                       told(FailureCause::connectTimedOut, seconds(m_limits.connectTimeout)));
    case CURLE_COULDNT_RESOLVE_HOST:
        return failure(HttpFailureKind::connectionError, errorText, told(FailureCause::serverNotFound));
    case CURLE_COULDNT_CONNECT:
        return failure(HttpFailureKind::connectionError, errorText, told(FailureCause::couldNotConnect));
    // These four share a text: the connection was there but ended before the answer was whole.
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return failure(HttpFailureKind::connectionError, errorText, told(FailureCause::brokeOff));
    case CURLE_SSL_CONNECT_ERROR:
        return failure(HttpFailureKind::connectionError, errorText, told(FailureCause::secureConnectionFailed));
    case CURLE_SSL_CACERT_BADFILE:
        return failure(HttpFailureKind::badCertificate, errorText, told(FailureCause::noAuthorities));
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH: {
        // Asked first, because with no authorities to check against every certificate fails, and
        // blaming the server's would mislead.
        if (!hasCertificateAuthorities(transfer)) {
            return failure(HttpFailureKind::badCertificate, errorText, told(FailureCause::noAuthorities));
        }
        // The verdict is read for a failed verification alone; the other three codes leave the
        // cause empty and end as certificateNotTrusted.
        const std::optional<FailureCause> cause =
            transfer.result() == CURLE_PEER_FAILED_VERIFICATION
                ? CertificateVerdict::causeOf(transfer.certificateVerdict(), errorText)
                : std::nullopt;
        // Without a known day the expired certificate is still named as the cause, just without
        // its date.
        if (cause == FailureCause::certificateExpired && expiryDay) {
            return failure(HttpFailureKind::badCertificate, errorText,
                           told(FailureCause::certificateExpiredOn, *expiryDay));
        }
        return failure(HttpFailureKind::badCertificate, errorText,
                       told(cause.value_or(FailureCause::certificateNotTrusted)));
    }
    case CURLE_OUT_OF_MEMORY:
        return failure(HttpFailureKind::outOfMemory, errorText, told(FailureCause::outOfMemory));
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        // No summary is given, so the person who asked sees libcurl's error text itself.
        return failure(HttpFailureKind::badRequest, errorText);
    default:
        return failure(HttpFailureKind::connectionError, errorText);
    }
}

bool HttpClient::hasCertificateAuthorities(const CurlTransfer &transfer) const
{
    // A configured path replaces libcurl's defaults: if it is missing or an empty folder the
    // answer is false, even where the default places hold authorities.
    if (!m_limits.certificateAuthorities.empty()) return holdsSomething(m_limits.certificateAuthorities);
    return holdsSomething(transfer.defaultCertificateFile()) || holdsSomething(transfer.defaultCertificateFolder());
}

void HttpClient::notifyRequest(const HttpRequest &request)
{
    // Called in the order of the list. The loop walks the vector itself, so an interceptor must
    // not add or remove interceptors during a call.
    for (const auto &interceptor : m_interceptors) interceptor->onRequest(request);
}

void HttpClient::notifyResponse(const HttpResponse &response)
{
    for (const auto &interceptor : m_interceptors) interceptor->onResponse(response);
}

void HttpClient::notifyError(const HttpFailure &failure)
{
    // Runs inside send()'s handlers, so an exception thrown by onError would take the place of the
    // failure being reported.
    for (const auto &interceptor : m_interceptors) interceptor->onError(failure);
}
