#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

// Runs the event loop until a task completes, then returns its value or
// rethrows its failure. A task that never completes fails the call after a
// generous guard instead of hanging the test run.
namespace detail {

template<typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::optional<T> &value, std::exception_ptr &error, bool &done,
                     QEventLoop &loop)
{
    try {
        value.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<> settleVoid(QCoro::Task<> task, std::exception_ptr &error, bool &done, QEventLoop &loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline void runUntil(bool &done, QEventLoop &loop)
{
    if (done) return;
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    if (!done) throw std::runtime_error("the task did not complete");
}

} // namespace detail

template<typename T>
T awaitTask(QCoro::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    detail::settle(std::move(task), value, error, done, loop);
    detail::runUntil(done, loop);
    if (error) std::rethrow_exception(error);
    return std::move(*value);
}

inline void awaitTask(QCoro::Task<> task)
{
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    detail::settleVoid(std::move(task), error, done, loop);
    detail::runUntil(done, loop);
    if (error) std::rethrow_exception(error);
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
