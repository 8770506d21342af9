#pragma once

#include <coroutine>
#include <cstdint>
#include <string>
#include <vector>

#include <curl/curl.h>

// One GET exchange on a libcurl easy handle, awaited by a coroutine:
//     CurlTransfer transfer(address, headerLines, multi);
//     co_await transfer.finished();
// The transfer must outlive the wait, which it does when it lives in the
// awaiting coroutine's frame.
class CurlTransfer {
public:
    CurlTransfer(const std::string &address, const std::vector<std::string> &headerLines);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer &) = delete;
    CurlTransfer &operator=(const CurlTransfer &) = delete;

    CURL *handle() const { return m_handle; }

    // Called by the multi handle when the exchange has ended.
    void finish(CURLcode result);

    struct Awaiter {
        CurlTransfer &transfer;
        bool await_ready() const noexcept { return transfer.m_finished; }
        void await_suspend(std::coroutine_handle<> waiting) const noexcept { transfer.m_waiting = waiting; }
        void await_resume() const noexcept {}
    };
    Awaiter finished() { return Awaiter{*this}; }

    CURLcode result() const { return m_result; }
    std::string errorText() const;
    long statusCode() const;
    const std::string &statusMessage() const { return m_statusMessage; }
    std::string contentType() const;
    std::string redirectAddress() const; // the Location, resolved; empty when none
    std::vector<std::uint8_t> &body() { return m_body; }

private:
    static size_t onBody(char *data, size_t size, size_t count, void *self);
    static size_t onHeader(char *data, size_t size, size_t count, void *self);

    CURL *m_handle = nullptr;
    curl_slist *m_headers = nullptr;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    std::vector<std::uint8_t> m_body;
    std::string m_statusMessage;
    CURLcode m_result = CURLE_OK;
    bool m_finished = false;
    std::coroutine_handle<> m_waiting;
};
