#include "data/network/http/curl_multi.h"

#include <vector>

#include <QSocketNotifier>

#include "data/network/http/curl_library.h"
#include "data/network/http/curl_transfer.h"

CurlMulti::CurlMulti(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

CurlMulti::~CurlMulti()
{
    for (auto &[socket, watch] : m_watches) {
        delete watch.read;
        delete watch.write;
    }
    if (m_multi) curl().multi_cleanup(m_multi);
}

void CurlMulti::start(CurlTransfer &transfer)
{
    if (!m_multi) {
        // Made on the first transfer, so that libcurl is loaded only once needed.
        m_multi = curl().multi_init();
        curl().multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CurlMulti::onSocket);
        curl().multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
        curl().multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CurlMulti::onTimer);
        curl().multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    }
    const CURLMcode code = curl().multi_add_handle(m_multi, transfer.handle());
    if (code != CURLM_OK) transfer.finish(CURLE_FAILED_INIT);
}

int CurlMulti::onSocket(CURL *, curl_socket_t socket, int what, void *self, void *)
{
    auto *multi = static_cast<CurlMulti *>(self);
    if (what == CURL_POLL_REMOVE) multi->unwatch(socket);
    else multi->watch(socket, what);
    return 0;
}

int CurlMulti::onTimer(CURLM *, long timeoutMs, void *self)
{
    auto &timer = static_cast<CurlMulti *>(self)->m_timer;
    if (timeoutMs < 0) timer.stop();
    else timer.start(static_cast<int>(timeoutMs)); // acted on from the event loop, never from here
    return 0;
}

void CurlMulti::watch(curl_socket_t socket, int what)
{
    Watch &watch = m_watches[socket];
    const auto notifier = [&](QSocketNotifier *&slot, QSocketNotifier::Type type, int events) {
        if (!slot) {
            slot = new QSocketNotifier(socket, type, this);
            connect(slot, &QSocketNotifier::activated, this, [this, socket, events] { act(socket, events); });
        }
        return slot;
    };
    const bool wantsRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool wantsWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    if (wantsRead || watch.read) notifier(watch.read, QSocketNotifier::Read, CURL_CSELECT_IN)->setEnabled(wantsRead);
    if (wantsWrite || watch.write) notifier(watch.write, QSocketNotifier::Write, CURL_CSELECT_OUT)->setEnabled(wantsWrite);
}

void CurlMulti::unwatch(curl_socket_t socket)
{
    const auto found = m_watches.find(socket);
    if (found == m_watches.end()) return;
    // The notifier may be the one whose signal is being handled right now.
    for (QSocketNotifier *notifier : {found->second.read, found->second.write}) {
        if (!notifier) continue;
        notifier->setEnabled(false);
        notifier->disconnect(this);
        notifier->deleteLater();
    }
    m_watches.erase(found);
}

void CurlMulti::act(curl_socket_t socket, int events)
{
    int running = 0;
    curl().multi_socket_action(m_multi, socket, events, &running);
    completeFinished();
}

void CurlMulti::completeFinished()
{
    std::vector<std::pair<CurlTransfer *, CURLcode>> finished;
    int queued = 0;
    while (CURLMsg *message = curl().multi_info_read(m_multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        CurlTransfer *transfer = nullptr;
        curl().easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        const CURLcode result = message->data.result;
        curl().multi_remove_handle(m_multi, message->easy_handle);
        finished.emplace_back(transfer, result);
    }
    // Resuming a waiting coroutine may start new transfers; curl is idle here.
    for (auto &[transfer, result] : finished) transfer->finish(result);
}
