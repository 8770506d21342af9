#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

// Runs the event loop until a task completes, then returns its value or
// rethrows its failure. A task that never completes fails the call after a
// generous guard instead of hanging the test run; the task may still complete
// later, so what it writes is owned together by the call and the task, never
// left on the stack of a call that has returned.
namespace detail {

template<typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop *loop = nullptr; // set only while a call waits
};

template<>
struct Outcome<void> {
    std::exception_ptr error;
    bool done = false;
    QEventLoop *loop = nullptr;
};

template<typename T>
void finish(Outcome<T> &outcome)
{
    outcome.done = true;
    if (outcome.loop) outcome.loop->quit();
}

template<typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
{
    try {
        outcome->value.emplace(co_await std::move(task));
    } catch (...) {
        outcome->error = std::current_exception();
    }
    finish(*outcome);
}

inline QCoro::Task<> settleVoid(QCoro::Task<> task, std::shared_ptr<Outcome<void>> outcome)
{
    try {
        co_await std::move(task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    finish(*outcome);
}

template<typename T>
void runUntilDone(Outcome<T> &outcome)
{
    if (outcome.done) return;
    QEventLoop loop;
    outcome.loop = &loop;
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    outcome.loop = nullptr;
    if (!outcome.done) throw std::runtime_error("the task did not complete");
}

} // namespace detail

template<typename T>
T awaitTask(QCoro::Task<T> task)
{
    const auto outcome = std::make_shared<detail::Outcome<T>>();
    detail::settle(std::move(task), outcome);
    detail::runUntilDone(*outcome);
    if (outcome->error) std::rethrow_exception(outcome->error);
    return std::move(*outcome->value);
}

inline void awaitTask(QCoro::Task<> task)
{
    const auto outcome = std::make_shared<detail::Outcome<void>>();
    detail::settleVoid(std::move(task), outcome);
    detail::runUntilDone(*outcome);
    if (outcome->error) std::rethrow_exception(outcome->error);
}

// The failure of the given type a task ends with, or nothing when it succeeds.
template<typename Failure, typename T>
std::optional<Failure> failureOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const Failure &failure) {
        return failure;
    }
    return std::nullopt;
}
