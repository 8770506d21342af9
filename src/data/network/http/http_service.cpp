#include "data/network/http/http_service.h"

#include "data/network/http/http_client.h"

HttpClient &HttpService::client()
{
    // Never destroyed: the client lives as long as the process.
    static HttpClient *const shared = [] {
        auto *client = new HttpClient();
        client->interceptors().clear();
        return client;
    }();
    return *shared;
}
