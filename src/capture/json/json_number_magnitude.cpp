#include "capture/json/json_number_magnitude.h"

bool JsonNumberMagnitude::isFinite() const
{
    if (!m_significant) return true; // zero, whatever its exponent
    // The number is d.ddd... × 10^magnitude; the bound is 1.7976... × 10^308.
    const std::int64_t magnitude = m_leadExponent + (m_exponentNegative ? -m_exponent : m_exponent);
    if (magnitude != 308) return magnitude < 308;
    // Same magnitude: finite only below the bound. Digits that matched all of
    // it, followed by nothing or by zeros, are the bound itself, which rounds
    // (to even) up to infinity.
    return m_order == Order::below || (m_order == Order::same && m_matched < infinityDigits.size());
}
