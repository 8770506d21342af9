#pragma once

#include "data/network/http/http_client.h"
#include "data/network/http/http_service.h"

// The client's guards shortened for the lifetime of the object, so that tests
// of stalls and large bodies take moments: 300 ms to connect, 250 ms without a
// byte (and at least 1 KiB in every 250 ms), 1 MiB for a page, 64 KiB kept of
// a refused body (as in the client), and no body inflated more than 100-fold
// past 256 KiB.
class ShortLimits {
public:
    explicit ShortLimits(HttpClient &client = HttpService::client())
        : m_client(client)
        , m_previous(client.limits())
    {
        client.setLimits(values());
    }
    ~ShortLimits() { m_client.setLimits(m_previous); }
    ShortLimits(const ShortLimits &) = delete;
    ShortLimits &operator=(const ShortLimits &) = delete;

    static HttpLimits values()
    {
        HttpLimits limits;
        limits.connectTimeout = std::chrono::milliseconds(300);
        limits.stallTimeout = std::chrono::milliseconds(250);
        limits.maxBodyBytes = 1 << 20;
        limits.maxRefusedBodyBytes = 64 << 10;
        limits.inflationFloor = 256 << 10;
        return limits;
    }

private:
    HttpClient &m_client;
    HttpLimits m_previous;
};
