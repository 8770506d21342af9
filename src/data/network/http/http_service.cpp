#include "data/network/http/http_service.h"

#include "data/network/http/http_client.h"
#include "utils/http_logger.h"

HttpClient &HttpService::client()
{
    // Never destroyed: the client lives as long as the process.
    static HttpClient *const shared = [] {
        auto *client = new HttpClient();
        client->interceptors().clear();
        client->interceptors().push_back(std::make_shared<PrettyHttpLogger>());
        return client;
    }();
    return *shared;
}
