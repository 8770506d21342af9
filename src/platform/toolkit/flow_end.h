#pragma once

#include <coroutine>
#include <memory>

// The end of a flow made of steps that their owner applies: each step is a
// task whose value the owner takes in the callback of
// QCoro::connect(step, owner, callback), and that callback may start the
// next step. Every callback holds a Hold of the flow, so the flow has ended
// once no Hold is left: after its last callback, or as soon as a step
// finishes with its owner gone and QCoro skips the callback. A task waits
// for that end without looking at the owner:
//     FlowEnd end;
//     QCoro::connect(firstStep(), this, [this, hold = end.hold()](Value value) {
//         apply(value);
//         startNextStep(hold);
//     });
//     co_await end.ended();
// The waiting task resumes where the last Hold goes, on the same thread.
class FlowEnd {
public:
    class Hold;

    FlowEnd();
    FlowEnd(const FlowEnd &) = delete;
    FlowEnd &operator=(const FlowEnd &) = delete;

    // A share in the flow, for a step's callback to keep.
    std::shared_ptr<Hold> hold() const { return m_hold; }

private:
    struct Progress {
        bool ended = false;
        std::coroutine_handle<> waiting;
    };

public:
    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<Progress> progress);
        bool await_ready() const noexcept { return m_progress->ended; }
        void await_suspend(std::coroutine_handle<> waiting) const noexcept { m_progress->waiting = waiting; }
        void await_resume() const noexcept {}

    private:
        std::shared_ptr<Progress> m_progress;
    };

    // Gives up the flow's own share and waits for the shares of its steps;
    // once, after the first step has been started or its Hold taken.
    Awaiter ended();

private:
    std::shared_ptr<Progress> m_progress;
    std::shared_ptr<Hold> m_hold; // given up once the flow is waited for
};

class FlowEnd::Hold {
public:
    explicit Hold(std::shared_ptr<Progress> progress);
    ~Hold();
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;

private:
    std::shared_ptr<Progress> m_progress;
};
