/*
 * Keeps the stop actions of living hooks in a map under increasing ids, so that cancel() can run
 * them all and each hook can withdraw its own.
 */
#include "data/network/http/cancellation.h"

#include <utility>

std::shared_ptr<Cancellation> Cancellation::make()
{
    return std::shared_ptr<Cancellation>(new Cancellation());
}

void Cancellation::cancel()
{
    // Set before the actions run, so one that asks isCancelled() sees true.
    m_cancelled = true;
    // Taken out first: an action may end hooks.
    const auto stops = std::exchange(m_stops, {});
    for (const auto &[hook, stop] : stops) stop();
}

Cancellation::Hook::Hook(std::shared_ptr<Cancellation> cancellation, std::function<void()> stop)
    : m_cancellation(std::move(cancellation))
{
    if (!m_cancellation) return;
    m_id = ++m_cancellation->m_nextHook;
    m_cancellation->m_stops.emplace(m_id, std::move(stop));
}

Cancellation::Hook::~Hook()
{
    // After cancel() has emptied the map, this erase finds nothing and does no harm.
    if (m_cancellation) m_cancellation->m_stops.erase(m_id);
}
