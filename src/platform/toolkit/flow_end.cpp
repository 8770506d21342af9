#include "platform/toolkit/flow_end.h"

#include <utility>

FlowEnd::FlowEnd()
    : m_progress(std::make_shared<Progress>())
    , m_hold(std::make_shared<Hold>(m_progress))
{
}

FlowEnd::Awaiter FlowEnd::ended()
{
    m_hold.reset();
    return Awaiter(m_progress);
}

FlowEnd::Awaiter::Awaiter(std::shared_ptr<Progress> progress)
    : m_progress(std::move(progress))
{
}

FlowEnd::Hold::Hold(std::shared_ptr<Progress> progress)
    : m_progress(std::move(progress))
{
}

FlowEnd::Hold::~Hold()
{
    m_progress->ended = true;
    if (const std::coroutine_handle<> waiting = std::exchange(m_progress->waiting, {})) waiting.resume();
}
