#include "data/network/http/curl_multi.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <QSocketNotifier>

#include "data/network/http/curl_library.h"
#include "data/network/http/curl_transfer.h"
#include "data/network/http/transfer_stop.h"

CurlMulti::CurlMulti(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    m_stallGuard.setSingleShot(true);
    m_stallGuard.setTimerType(Qt::CoarseTimer);
    connect(&m_stallGuard, &QTimer::timeout, this, &CurlMulti::checkStalls);
}

CurlMulti::~CurlMulti()
{
    m_timer.stop();
    m_stallGuard.stop();
    // Transfers still running or stopped are left unfinished: nobody may be
    // resumed from here.
    for (CurlTransfer *transfer : m_running) transfer->attach(nullptr);
    for (CurlTransfer *transfer : m_stopped) transfer->attach(nullptr);
    m_running.clear();
    m_stopped.clear();
    // libcurl may still report sockets while it cleans up: the notifiers go after.
    if (m_multi) curl().multi_cleanup(m_multi);
    m_multi = nullptr;
    for (Watch *watch : m_watches) {
        delete watch->read;
        delete watch->write;
        delete watch;
    }
}

bool CurlMulti::ensureMulti()
{
    if (m_multi) return true;
    // Made on the first transfer, so that libcurl is loaded only once needed.
    m_multi = curl().multi_init();
    if (!m_multi) return false;
    const bool ready = curl().multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CurlMulti::onSocket) == CURLM_OK
                       && curl().multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this) == CURLM_OK
                       && curl().multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CurlMulti::onTimer) == CURLM_OK
                       && curl().multi_setopt(m_multi, CURLMOPT_TIMERDATA, this) == CURLM_OK;
    if (!ready) {
        curl().multi_cleanup(m_multi);
        m_multi = nullptr;
    }
    return ready;
}

void CurlMulti::start(CurlTransfer &transfer)
{
    if (!ensureMulti()) {
        transfer.failWithMulti(CURLE_FAILED_INIT, "libcurl's multi handle could not be set up");
        return;
    }
    if (const CURLMcode added = curl().multi_add_handle(m_multi, transfer.handle()); added != CURLM_OK) {
        transfer.failWithMulti(added == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT,
                               std::string("libcurl could not take the transfer: ") + curl().multi_strerror(added));
        return;
    }
    transfer.attach(this);
    m_running.insert(&transfer);
    if (!m_stallGuard.isActive() || m_stallGuard.remainingTimeAsDuration() > transfer.stallTimeout())
        m_stallGuard.start(transfer.stallTimeout());
}

void CurlMulti::remove(CurlTransfer &transfer)
{
    transfer.attach(nullptr);
    // Removing a handle that is in the multi handle cannot fail.
    if (m_running.erase(&transfer) > 0) curl().multi_remove_handle(m_multi, transfer.handle());
    std::erase(m_stopped, &transfer); // its queued completion goes with it
    if (m_running.empty()) m_stallGuard.stop();
}

void CurlMulti::stop(CurlTransfer &transfer)
{
    if (!m_running.contains(&transfer)) return;
    // libcurl closes a connection taken out in the middle of an answer.
    remove(transfer);
    transfer.attach(this);
    m_stopped.push_back(&transfer);
    if (m_stopped.size() == 1) QMetaObject::invokeMethod(this, &CurlMulti::finishStopped, Qt::QueuedConnection);
}

void CurlMulti::stopAll()
{
    const std::vector<CurlTransfer *> running(m_running.begin(), m_running.end());
    for (CurlTransfer *transfer : running) stop(*transfer);
}

void CurlMulti::finishStopped()
{
    // One at a time: the coroutine resumed by one may end the life of another.
    while (!m_stopped.empty()) {
        CurlTransfer *transfer = m_stopped.front();
        m_stopped.erase(m_stopped.begin());
        transfer->attach(nullptr);
        transfer->finish(CURLE_ABORTED_BY_CALLBACK, TransferStop::cancelled);
    }
}

int CurlMulti::onSocket(CURL *, curl_socket_t socket, int what, void *self, void *socketData)
{
    auto *multi = static_cast<CurlMulti *>(self);
    try {
        if (what == CURL_POLL_REMOVE) multi->unwatch(socket, static_cast<Watch *>(socketData));
        else multi->watch(socket, what, static_cast<Watch *>(socketData));
    } catch (const std::bad_alloc &) {
        return -1; // libcurl fails the transfers on this socket
    }
    return 0;
}

int CurlMulti::onTimer(CURLM *, long timeoutMs, void *self)
{
    auto &timer = static_cast<CurlMulti *>(self)->m_timer;
    if (timeoutMs < 0) timer.stop();
    else timer.start(static_cast<int>(timeoutMs)); // acted on from the event loop, never from here
    return 0;
}

void CurlMulti::watch(curl_socket_t socket, int what, Watch *watch)
{
    if (!watch) {
        std::unique_ptr<Watch> made;
        if (const auto idle = m_idle.find(socket); idle != m_idle.end()) {
            watch = idle->second;
            m_idle.erase(idle);
        } else {
            made = std::make_unique<Watch>();
            watch = made.get();
            m_watches.insert(watch);
            made.release();
        }
        if (curl().multi_assign(m_multi, socket, watch) != CURLM_OK) {
            m_idle.emplace(socket, watch);
            throw std::bad_alloc(); // libcurl knows no such socket: it fails the transfers on it
        }
    }
    const auto notifier = [&](QSocketNotifier *&slot, QSocketNotifier::Type type, int events) {
        if (!slot) {
            slot = new QSocketNotifier(socket, type, this);
            connect(slot, &QSocketNotifier::activated, this, [this, socket, events] { act(socket, events); });
        }
        return slot;
    };
    const bool wantsRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool wantsWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    if (wantsRead || watch->read) notifier(watch->read, QSocketNotifier::Read, CURL_CSELECT_IN)->setEnabled(wantsRead);
    if (wantsWrite || watch->write) notifier(watch->write, QSocketNotifier::Write, CURL_CSELECT_OUT)->setEnabled(wantsWrite);
}

void CurlMulti::unwatch(curl_socket_t socket, Watch *watch)
{
    if (!watch) return;
    // libcurl forgets the socket's data as it lets go of the socket, which
    // it says before it closes it: the notifiers are disabled before the
    // number can name anything else, and kept for the next socket of that
    // number. They may be the very ones whose signal is being handled.
    for (QSocketNotifier *notifier : {watch->read, watch->write}) {
        if (notifier) notifier->setEnabled(false);
    }
    m_idle.emplace(socket, watch);
}

void CurlMulti::act(curl_socket_t socket, int events)
{
    if (!m_multi) return;
    int running = 0;
    const CURLMcode code = curl().multi_socket_action(m_multi, socket, events, &running);
    // What this pass read is on disk before the loop waits for more: part
    // files hold back up to 64 KiB, which a slow body may take long to fill.
    for (CurlTransfer *transfer : m_running) transfer->flushFile();
    // A socket that libcurl has already let go of is no failure.
    if (code != CURLM_OK && code != CURLM_BAD_SOCKET) {
        completeFinished();
        failRunning(code);
        return;
    }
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
        remove(*transfer);
        finished.emplace_back(transfer, result);
    }
    // Resuming a waiting coroutine may start new transfers; curl is idle here.
    for (auto &[transfer, result] : finished) transfer->finish(result);
}

void CurlMulti::failRunning(CURLMcode code)
{
    const CURLcode result = code == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
    const std::string reason = std::string("libcurl's multi handle failed: ") + curl().multi_strerror(code);
    const std::vector<CurlTransfer *> failed(m_running.begin(), m_running.end());
    for (CurlTransfer *transfer : failed) remove(*transfer);
    for (CurlTransfer *transfer : failed) transfer->failWithMulti(result, reason);
}

void CurlMulti::checkStalls()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    std::vector<std::pair<CurlTransfer *, TransferStop>> ended;
    Clock::time_point next = Clock::time_point::max();
    for (CurlTransfer *transfer : m_running) {
        const CurlTransfer::Pace pace = transfer->pace(now);
        if (pace.verdict != TransferStop::none) ended.emplace_back(transfer, pace.verdict);
        else next = std::min(next, pace.nextLook);
    }
    for (auto &[transfer, verdict] : ended) remove(*transfer);
    if (next != Clock::time_point::max()) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now);
        m_stallGuard.start(std::max(wait, std::chrono::milliseconds(1)));
    }
    for (auto &[transfer, verdict] : ended) transfer->finish(CURLE_OPERATION_TIMEDOUT, verdict);
}
