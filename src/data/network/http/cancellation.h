#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

// A way to stop requests from outside: cancel() ends the transfer in flight of
// every request that carries it, at once, and keeps each from starting
// another (after a redirect); those requests then fail as cancelled. Shared
// by whoever may stop them and the requests, on the thread that runs the
// client:
//     request.cancellation = Cancellation::make();
//     ...
//     request.cancellation->cancel();
class Cancellation {
public:
    static std::shared_ptr<Cancellation> make();

    // Idempotent; harmless once the requests are over.
    void cancel();
    bool isCancelled() const { return m_cancelled; }

    // While a hook lives, cancel() runs its stop action, once: the client's
    // way to end a transfer in flight. A null cancellation makes a hook that
    // does nothing.
    class Hook {
    public:
        Hook(std::shared_ptr<Cancellation> cancellation, std::function<void()> stop);
        ~Hook();
        Hook(const Hook &) = delete;
        Hook &operator=(const Hook &) = delete;

    private:
        std::shared_ptr<Cancellation> m_cancellation;
        std::uint64_t m_id = 0;
    };

private:
    Cancellation() = default;

    bool m_cancelled = false;
    std::map<std::uint64_t, std::function<void()>> m_stops; // by hook
    std::uint64_t m_nextHook = 0;
};
