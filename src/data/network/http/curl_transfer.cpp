#include "data/network/http/curl_transfer.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "data/network/http/certificate_folder.h"
#include "data/network/http/curl_handle_pool.h"
#include "data/network/http/curl_info.h"
#include "data/network/http/curl_library.h"
#include "data/network/http/curl_multi.h"
#include "platform/files/part_file.h"
#include "text/ascii.h"

namespace {

constexpr const char *userAgent = "Pellmire/0.1";

// The most bytes libcurl reads from the connection at a time. Larger pieces:
// fewer reads from the socket and fewer writes to a part file.
constexpr long receiveBuffer = 256L * 1024;

// The status at the head of what follows the version of a status line
// ("301 Moved Permanently\r\n"), or 0 when it does not start with one.
long statusIn(std::string_view rest)
{
    const auto digit = [&rest](size_t at) { return at < rest.size() && rest[at] >= '0' && rest[at] <= '9'; };
    if (!digit(0) || !digit(1) || !digit(2) || digit(3)) return 0;
    return (rest[0] - '0') * 100L + (rest[1] - '0') * 10L + (rest[2] - '0');
}

// Sets one option; a refusal fails the transfer's setting up, naming the option.
template <typename Value>
void setOption(CURL *handle, CURLoption option, const char *name, Value value)
{
    const CURLcode code = curl().easy_setopt(handle, option, value);
    if (code != CURLE_OK) throw CurlOptionRefused(name, code);
}

} // namespace

CurlOptionRefused::CurlOptionRefused(const std::string &option, CURLcode code)
    : std::runtime_error("libcurl refused the option " + option + ": " + curl().easy_strerror(code))
    , m_code(code)
{
}

CurlTransfer::CurlTransfer(const std::string &address, const std::vector<std::string> &headerLines, BodyRules rules,
                           const HttpLimits &limits)
    : m_handle(CurlHandlePool::take())
    , m_store(std::move(rules))
    , m_stallTimeout(limits.stallTimeout)
    , m_lastActivity(std::chrono::steady_clock::now())
    , m_minBytesPerWindow(limits.minBytesPerStallTimeout)
    , m_windowEnd(m_lastActivity + m_stallTimeout)
    , m_inflationFloor(limits.inflationFloor)
    , m_inflationRatio(limits.inflationRatio)
    , m_maxHeaderBytes(limits.maxHeaderBytes)
{
    if (!m_handle) throw std::bad_alloc();
    // Appended at the tail: slist_append walks the list it is given to its
    // end, and the whole list each time would make many headers quadratic.
    curl_slist *tail = nullptr;
    for (const auto &line : headerLines) {
        curl_slist *appended = curl().slist_append(tail, line.c_str());
        if (!appended) { // never a request with a header left out
            curl().slist_free_all(m_headers);
            CurlHandlePool::give(m_handle);
            throw std::bad_alloc();
        }
        if (!m_headers) m_headers = appended;
        tail = tail ? tail->next : appended;
    }
    try {
        setOption(m_handle, CURLOPT_URL, "CURLOPT_URL", address.c_str());
        setOption(m_handle, CURLOPT_PROTOCOLS_STR, "CURLOPT_PROTOCOLS_STR", "http,https");
        // The client follows redirects itself.
        setOption(m_handle, CURLOPT_FOLLOWLOCATION, "CURLOPT_FOLLOWLOCATION", 0L);
        setOption(m_handle, CURLOPT_HTTPHEADER, "CURLOPT_HTTPHEADER", m_headers);
        setOption(m_handle, CURLOPT_USERAGENT, "CURLOPT_USERAGENT", userAgent);
        // Every encoding libcurl can decode.
        setOption(m_handle, CURLOPT_ACCEPT_ENCODING, "CURLOPT_ACCEPT_ENCODING", "");
        setOption(m_handle, CURLOPT_SSL_VERIFYPEER, "CURLOPT_SSL_VERIFYPEER", 1L);
        setOption(m_handle, CURLOPT_SSL_VERIFYHOST, "CURLOPT_SSL_VERIFYHOST", 2L);
        if (!limits.certificateAuthorities.empty()) {
            setOption(m_handle, CURLOPT_CAINFO, "CURLOPT_CAINFO", limits.certificateAuthorities.c_str());
        }
        if (Ascii::equalsIgnoringCase(std::string_view(address).substr(0, 6), "https:")) {
            CertificateFolder::leaveOutIfRedundant(m_handle, limits.certificateAuthorities);
        }
        setOption(m_handle, CURLOPT_NOSIGNAL, "CURLOPT_NOSIGNAL", 1L);
        setOption(m_handle, CURLOPT_BUFFERSIZE, "CURLOPT_BUFFERSIZE", receiveBuffer);
        setOption(m_handle, CURLOPT_CONNECTTIMEOUT_MS, "CURLOPT_CONNECTTIMEOUT_MS",
                  static_cast<long>(limits.connectTimeout.count()));
        setOption(m_handle, CURLOPT_ERRORBUFFER, "CURLOPT_ERRORBUFFER", m_errorBuffer);
        setOption(m_handle, CURLOPT_WRITEFUNCTION, "CURLOPT_WRITEFUNCTION", &CurlTransfer::onBody);
        setOption(m_handle, CURLOPT_WRITEDATA, "CURLOPT_WRITEDATA", this);
        setOption(m_handle, CURLOPT_HEADERFUNCTION, "CURLOPT_HEADERFUNCTION", &CurlTransfer::onHeader);
        setOption(m_handle, CURLOPT_HEADERDATA, "CURLOPT_HEADERDATA", this);
        setOption(m_handle, CURLOPT_PRIVATE, "CURLOPT_PRIVATE", this);
        // The stall time-out and the byte floor count from the moment the
        // connection is there.
        setOption(m_handle, CURLOPT_PREREQFUNCTION, "CURLOPT_PREREQFUNCTION", &CurlTransfer::onConnected);
        setOption(m_handle, CURLOPT_PREREQDATA, "CURLOPT_PREREQDATA", this);
    } catch (...) {
        CurlHandlePool::give(m_handle);
        curl().slist_free_all(m_headers);
        throw;
    }
}

CurlTransfer::~CurlTransfer()
{
    if (m_multi) m_multi->remove(*this);
    // Reset before the header list it points to is freed.
    CurlHandlePool::give(m_handle);
    curl().slist_free_all(m_headers);
}

void CurlTransfer::finish(CURLcode result, TransferStop stop)
{
    // Every read of a complete body is counted now: the bound, checked with
    // the read under way granted while it arrived, is checked exactly.
    if (result == CURLE_OK && m_stop == TransferStop::none && inflates(Read::counted)) {
        result = CURLE_WRITE_ERROR;
        stop = TransferStop::inflated;
    }
    m_multi = nullptr;
    m_result = result;
    if (stop != TransferStop::none) m_stop = stop;
    m_finished = true;
    if (m_waiting) std::exchange(m_waiting, nullptr).resume();
}

void CurlTransfer::failWithMulti(CURLcode result, std::string reason)
{
    m_multiFailure = std::move(reason);
    finish(result);
}

std::string CurlTransfer::errorText() const
{
    if (!m_multiFailure.empty()) return m_multiFailure;
    std::string text = curl().easy_strerror(m_result);
    if (m_errorBuffer[0] != '\0') text += ": " + std::string(m_errorBuffer);
    return text;
}

long CurlTransfer::certificateVerdict() const
{
    long verdict = 0;
    curl().easy_getinfo(m_handle, CURLINFO_SSL_VERIFYRESULT, &verdict);
    return verdict;
}

long CurlTransfer::statusCode() const
{
    long status = 0;
    curl().easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

long CurlTransfer::tunnelStatus() const
{
    long status = 0;
    curl().easy_getinfo(m_handle, CURLINFO_HTTP_CONNECTCODE, &status);
    return status;
}

std::string CurlTransfer::defaultCertificateFile() const
{
    return CurlInfo::text(m_handle, CURLINFO_CAINFO);
}

std::string CurlTransfer::defaultCertificateFolder() const
{
    return CurlInfo::text(m_handle, CURLINFO_CAPATH);
}

std::string CurlTransfer::contentType() const
{
    return CurlInfo::text(m_handle, CURLINFO_CONTENT_TYPE);
}

bool CurlTransfer::isRedirect() const
{
    const long status = m_answerStatus;
    const bool redirectStatus = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    return redirectStatus && !m_location.empty();
}

void CurlTransfer::touch()
{
    m_lastActivity = std::chrono::steady_clock::now();
}

std::uint64_t CurlTransfer::bodyBytesReceived() const
{
    // libcurl's count is taken before decoding (and without a chunked body's
    // framing).
    curl_off_t body = 0;
    curl().easy_getinfo(m_handle, CURLINFO_SIZE_DOWNLOAD_T, &body);
    return static_cast<std::uint64_t>(std::max<curl_off_t>(body, 0));
}

std::uint64_t CurlTransfer::bytesReceived() const
{
    return m_headerBytes + bodyBytesReceived();
}

CurlTransfer::Pace CurlTransfer::pace(std::chrono::steady_clock::time_point now)
{
    if (!m_connected) return {TransferStop::none, now + m_stallTimeout};
    // A window that has ended is judged first, so that the verdict does not
    // hang on which of the two moments the timer met first: nothing at all
    // in it is silence, something short of the floor is a trickle.
    if (m_windowEnd <= now) {
        const std::uint64_t received = bytesReceived() - m_windowStartBytes;
        if (received == 0) return {TransferStop::stalled, now};
        if (received < m_minBytesPerWindow) return {TransferStop::tooSlow, now};
        m_windowStartBytes += received;
        m_windowEnd = now + m_stallTimeout;
    }
    const auto silentUntil = m_lastActivity + m_stallTimeout;
    if (silentUntil <= now) return {TransferStop::stalled, now};
    return {TransferStop::none, std::min(silentUntil, m_windowEnd)};
}

bool CurlTransfer::inflates(Read read) const
{
    if (m_decodedBytes <= m_inflationFloor) return false;
    std::uint64_t body = bodyBytesReceived();
    if (read == Read::underWay) {
        // libcurl may count a read's bytes only once it has handed all of the
        // read's decoded bytes over: a chunked body's in every version, and
        // any body's in libcurl 8 (8.14 at least). The read under way is
        // granted: at most one receive buffer, and never more than the
        // announced length leaves.
        std::uint64_t uncounted = receiveBuffer;
        if (!m_chunked && m_announcedLength) {
            uncounted = std::min(uncounted, *m_announcedLength - std::min(body, *m_announcedLength));
        }
        body += uncounted;
    }
    // As a quotient, which no body size can make overflow.
    return m_inflationRatio == 0 || m_decodedBytes / m_inflationRatio > body;
}

size_t CurlTransfer::stopWith(TransferStop stop)
{
    m_stop = stop;
    return 0; // anything short of the length given ends the transfer
}

void CurlTransfer::decideStore()
{
    BodyStore::Answer answer;
    answer.status = static_cast<int>(statusCode());
    answer.redirect = isRedirect();
    answer.announcedLength = m_announcedLength;
    answer.contentType = contentType();
    m_store.decide(answer);
}

std::optional<std::uint64_t> CurlTransfer::announcedBodySize() const
{
    if (m_contentEncoded) return std::nullopt;
    return m_announcedLength;
}

std::unique_ptr<PartFile> CurlTransfer::takeFile()
{
    return m_store.takeFile();
}

void CurlTransfer::flushFile()
{
    m_store.flush();
}

void CurlTransfer::settleStore()
{
    if (!m_store.isDecided()) decideStore();
}

size_t CurlTransfer::receive(const char *data, size_t length)
{
    touch();
    m_decodedBytes += length;
    if (inflates(Read::underWay)) return stopWith(TransferStop::inflated);
    try {
        if (!m_store.isDecided()) decideStore();
    } catch (const std::bad_alloc &) {
        return stopWith(TransferStop::outOfMemory);
    } catch (const std::exception &error) {
        m_stopText = error.what();
        return stopWith(TransferStop::fileFailed);
    }
    const TransferStop stop = m_store.take(std::string_view(data, length));
    if (stop == TransferStop::none) return length;
    if (stop == TransferStop::fileFailed) m_stopText = m_store.failure();
    return stopWith(stop);
}

size_t CurlTransfer::onBody(char *data, size_t size, size_t count, void *self)
{
    return static_cast<CurlTransfer *>(self)->receive(data, size * count);
}

size_t CurlTransfer::onHeader(char *data, size_t size, size_t count, void *self)
{
    auto *transfer = static_cast<CurlTransfer *>(self);
    transfer->touch();
    // Every line of every answer, interim ones included, as it came.
    transfer->m_headerBytes += size * count;
    // libcurl bounds one line, and (from 8.3 on) the lines of an answer; the
    // lines of all the answers together, interim ones included, are bounded here.
    if (transfer->m_headerBytes > transfer->m_maxHeaderBytes) return transfer->stopWith(TransferStop::headersTooLarge);
    const std::string_view line(data, size * count);
    // Keep the reason phrase of the last status line ("HTTP/1.1 404 Not Found").
    if (line == "\r\n" || line == "\n") {
        transfer->m_headerBlockEnded = true;
        // libcurl has read this answer's Content-Length, if any, by its end.
        curl_off_t announced = -1;
        if (curl().easy_getinfo(transfer->m_handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK
            && announced >= 0) {
            transfer->m_announcedLength = static_cast<std::uint64_t>(announced);
        }
    } else if (line.starts_with("HTTP/")) {
        // A new answer, with headers of its own.
        transfer->m_headerBlockEnded = false;
        transfer->m_chunked = false;
        transfer->m_contentEncoded = false;
        transfer->m_contentEncoding.clear();
        transfer->m_announcedLength.reset();
        transfer->m_answerStatus = 0;
        transfer->m_location.clear();
        std::string_view rest = line;
        for (int field = 0; field < 2; ++field) {
            const size_t space = rest.find(' ');
            rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
            if (field == 0) transfer->m_answerStatus = statusIn(rest);
        }
        while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) rest.remove_suffix(1);
        try {
            transfer->m_statusMessage.assign(rest);
        } catch (const std::bad_alloc &) {
            return transfer->stopWith(TransferStop::outOfMemory);
        }
    } else if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
        const std::string_view name = Ascii::trimmed(line.substr(0, colon));
        const std::string_view value = Ascii::trimmed(line.substr(colon + 1));
        if (Ascii::equalsIgnoringCase(name, "transfer-encoding")) {
            // Whether the body comes in chunks, for the inflation bound.
            transfer->m_chunked = Ascii::lowered(value).find("chunked") != std::string::npos;
        } else if (Ascii::equalsIgnoringCase(name, "content-encoding")) {
            // The announced length is then that of the encoded body, not of what is kept.
            if (!value.empty() && !Ascii::equalsIgnoringCase(value, "identity")) transfer->m_contentEncoded = true;
            // Bounded by the header lines' bound; named when the body cannot be decoded.
            try {
                if (!transfer->m_contentEncoding.empty()) transfer->m_contentEncoding += ", ";
                transfer->m_contentEncoding += value;
            } catch (const std::bad_alloc &) {
                return transfer->stopWith(TransferStop::outOfMemory);
            }
        } else if (Ascii::equalsIgnoringCase(name, "location") && transfer->m_location.empty()) {
            // As libcurl takes it: the first that names somewhere.
            try {
                transfer->m_location.assign(value);
            } catch (const std::bad_alloc &) {
                return transfer->stopWith(TransferStop::outOfMemory);
            }
        }
    }
    return size * count;
}

int CurlTransfer::onConnected(void *self, char *, char *, int, int)
{
    auto *transfer = static_cast<CurlTransfer *>(self);
    transfer->m_connected = true;
    transfer->touch();
    transfer->m_windowEnd = transfer->m_lastActivity + transfer->m_stallTimeout;
    transfer->m_windowStartBytes = transfer->bytesReceived();
    return CURL_PREREQFUNC_OK;
}
