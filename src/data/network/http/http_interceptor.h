#pragma once

#include "data/network/http/http_failure.h"
#include "data/network/http/http_request.h"
#include "data/network/http/http_response.h"

// Watches the client's traffic. The client runs the request hooks before a
// request is sent, the response hooks after an accepted response and the
// error hooks on any failure, each in the order the interceptors were added.
// Hooks see the objects as the client produced them and cannot change them.
class HttpInterceptor {
public:
    virtual ~HttpInterceptor() = default;
    virtual void onRequest(const HttpRequest &) {}
    virtual void onResponse(const HttpResponse &) {}
    virtual void onError(const HttpFailure &) {}
};
