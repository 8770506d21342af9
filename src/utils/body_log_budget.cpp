/*
 * Counts down the bytes left: nextBody() only reads the count, so printing must be followed by
 * spend().
 */
#include "utils/body_log_budget.h"

#include <algorithm>

BodyLogBudget::BodyLogBudget(std::size_t share)
    : m_share(share)
    , m_left(share)
{
}

std::shared_ptr<BodyLogBudget> BodyLogBudget::make(std::size_t share)
{
    return std::make_shared<BodyLogBudget>(share);
}

std::size_t BodyLogBudget::nextBody() const
{
    return std::min(bodyShare, m_left);
}

void BodyLogBudget::spend(std::size_t bytes)
{
    // Clamped so the unsigned count cannot wrap: spending 10 with 4 left gives 0.
    m_left -= std::min(bytes, m_left);
}

bool BodyLogBudget::takeNotice()
{
    if (!isSpent() || m_noticeGiven) return false;
    m_noticeGiven = true;
    return true;
}
