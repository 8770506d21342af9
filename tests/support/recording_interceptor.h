#pragma once

#include <string>
#include <vector>

#include "data/network/http/http_interceptor.h"

// Notes every hook call as "label:request", "label:response" or "label:error",
// into a list shared with other recorders so their order can be checked.
class RecordingInterceptor : public HttpInterceptor {
public:
    RecordingInterceptor(std::string label, std::vector<std::string> &events)
        : m_label(std::move(label))
        , m_events(events)
    {
    }

    void onRequest(const HttpRequest &request) override
    {
        m_events.push_back(m_label + ":request");
        lastRequest = request;
    }
    void onResponse(const HttpResponse &) override { m_events.push_back(m_label + ":response"); }
    void onError(const HttpFailure &failure) override
    {
        m_events.push_back(m_label + ":error");
        lastFailureKind = failure.kind();
    }

    HttpRequest lastRequest;
    std::optional<HttpFailureKind> lastFailureKind;

private:
    std::string m_label;
    std::vector<std::string> &m_events;
};
