#pragma once

#include <chrono>
#include <cstdint>
#include <coroutine>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <curl/curl.h>

#include "data/network/http/body_rules.h"
#include "data/network/http/body_store.h"
#include "data/network/http/http_limits.h"
#include "data/network/http/transfer_stop.h"

class CurlMulti;
class PartFile;

// libcurl refused an option of a transfer being set up.
class CurlOptionRefused : public std::runtime_error {
public:
    CurlOptionRefused(const std::string &option, CURLcode code);
    CURLcode code() const { return m_code; }

private:
    CURLcode m_code;
};

// One GET exchange on a libcurl easy handle, awaited by a coroutine:
//     CurlTransfer transfer(address, headerLines, rules, limits);
//     multi.start(transfer);
//     co_await transfer.finished();
// The transfer must outlive the wait, which it does when it lives in the
// awaiting coroutine's frame; one destroyed while running leaves its multi
// handle first. Setting it up fails with CurlOptionRefused when libcurl
// refuses one of its options, and with std::bad_alloc without memory.
class CurlTransfer {
public:
    CurlTransfer(const std::string &address, const std::vector<std::string> &headerLines, BodyRules rules,
                 const HttpLimits &limits);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer &) = delete;
    CurlTransfer &operator=(const CurlTransfer &) = delete;

    CURL *handle() const { return m_handle; }

    struct Awaiter {
        CurlTransfer &transfer;
        bool await_ready() const noexcept { return transfer.m_finished; }
        void await_suspend(std::coroutine_handle<> waiting) const noexcept { transfer.m_waiting = waiting; }
        void await_resume() const noexcept {}
    };
    Awaiter finished() { return Awaiter{*this}; }

    CURLcode result() const { return m_result; }
    TransferStop stop() const { return m_stop; }
    std::string errorText() const;   // libcurl's description of the result
    // The TLS library's verdict on the server's certificate (an X509_V_ERR_*
    // code with OpenSSL); 0 when it was not checked or passed.
    long certificateVerdict() const;
    // Whether the connection to the server (or its proxy) was made.
    bool connected() const { return m_connected; }
    // The content encodings the last answer named, as it named them ("br, gzip").
    const std::string &contentEncoding() const { return m_contentEncoding; }
    const std::string &stopText() const { return m_stopText; } // for fileFailed: the file's error
    long statusCode() const;
    // The status with which a proxy answered the request for a tunnel; 0 when none was asked for.
    long tunnelStatus() const;
    // Whether the header block of the last answer came to its end (the empty
    // line after it). An answer cut off within it has no body to speak of.
    bool headerBlockEnded() const { return m_headerBlockEnded; }
    // The certificate authorities libcurl checks a server against by default
    // (a file and a folder); empty where it names none.
    std::string defaultCertificateFile() const;
    std::string defaultCertificateFolder() const;
    const std::string &statusMessage() const { return m_statusMessage; }
    std::string contentType() const;
    // The last answer's Location, as sent (to be resolved against the
    // address asked for); empty when none.
    const std::string &location() const { return m_location; }
    // The last answer is a redirect (301, 302, 303, 307, 308) that names
    // where to go: known from its header lines as they arrive.
    bool isRedirect() const;
    std::size_t bodySize() const { return m_store.size(); }
    // The body's length as the answer announced it (Content-Length), when it
    // did and the body came without a content encoding, so that the length is
    // that of the bytes received; nothing otherwise. Known once the answer's
    // header block has ended.
    std::optional<std::uint64_t> announcedBodySize() const;

    // Decides where the body goes if no byte of it came: an accepted empty
    // body still makes an (empty) part file. Fails as the part file does.
    void settleStore();

    // The body kept in memory, and the part file holding an accepted body.
    std::string takeBody() { return m_store.takeBody(); }
    std::unique_ptr<PartFile> takeFile();
    // Writes out what the part file holds back (PartFile::flush), so that
    // the body so far is on disk while the network has no more of it.
    void flushFile();

    // For the multi handle's guards, looked at from its timer once the
    // connection is made (before that, libcurl's connect time-out watches).
    // The time from the connection on is cut into windows of the stall
    // time-out: one that ends without a byte stalls the transfer (stalled),
    // one that ends with fewer bytes than the floor ends it as too slow
    // (tooSlow). Within a window, no byte for the stall time-out since the
    // last one stalls it too. Gives the verdict (none while the transfer may
    // go on), and when to look again.
    struct Pace {
        TransferStop verdict = TransferStop::none;
        std::chrono::steady_clock::time_point nextLook;
    };
    Pace pace(std::chrono::steady_clock::time_point now);
    std::chrono::milliseconds stallTimeout() const { return m_stallTimeout; }

private:
    friend class CurlMulti;

    // Called by the multi handle.
    void attach(CurlMulti *multi) { m_multi = multi; }
    void finish(CURLcode result, TransferStop stop = TransferStop::none);
    // Completes it because the multi handle failed: `reason` tells why.
    void failWithMulti(CURLcode result, std::string reason);

    static size_t onBody(char *data, size_t size, size_t count, void *self);
    static size_t onHeader(char *data, size_t size, size_t count, void *self);
    static int onConnected(void *self, char *, char *, int, int);

    size_t receive(const char *data, size_t length);
    // Decides the store on the final answer's head; fails as BodyStore::decide.
    void decideStore();
    void touch();
    size_t stopWith(TransferStop stop);
    // Bytes that came from the server: headers, interim answers included, and
    // the body before decoding.
    std::uint64_t bytesReceived() const;
    // The body's bytes received so far, before decoding.
    std::uint64_t bodyBytesReceived() const;
    // Whether the decoded body passes the inflation bound: while a read is
    // handed over, or once every read is counted.
    enum class Read { underWay, counted };
    bool inflates(Read read) const;

    CURL *m_handle = nullptr;
    curl_slist *m_headers = nullptr;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    BodyStore m_store;
    std::string m_statusMessage;
    long m_answerStatus = 0; // of the last status line
    std::string m_location;  // the last answer's first non-empty Location
    bool m_headerBlockEnded = false;
    std::string m_multiFailure; // why the multi handle failed it, when it did
    bool m_contentEncoded = false; // the last answer named a content encoding
    std::string m_contentEncoding;
    std::chrono::milliseconds m_stallTimeout;
    std::chrono::steady_clock::time_point m_lastActivity;
    bool m_connected = false;
    // The byte floor: the end of the window now running, and the bytes
    // received when it began.
    std::size_t m_minBytesPerWindow;
    std::chrono::steady_clock::time_point m_windowEnd;
    std::uint64_t m_windowStartBytes = 0;
    std::uint64_t m_headerBytes = 0;
    // The inflation bound, and the body's bytes as handed over, after decoding.
    std::size_t m_inflationFloor;
    std::size_t m_inflationRatio;
    std::size_t m_maxHeaderBytes; // the bound on m_headerBytes
    std::uint64_t m_decodedBytes = 0;
    bool m_chunked = false; // the final answer's body comes in chunks
    // The current answer's Content-Length, as sent; read at the end of its header block.
    std::optional<std::uint64_t> m_announcedLength;
    CurlMulti *m_multi = nullptr;
    CURLcode m_result = CURLE_OK;
    TransferStop m_stop = TransferStop::none;
    std::string m_stopText;
    bool m_finished = false;
    std::coroutine_handle<> m_waiting;
};
