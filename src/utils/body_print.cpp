#include "utils/body_print.h"

#include "platform/log/developer_log.h"

BodyPrint::BodyPrint(std::size_t limit)
    : m_limit(limit)
{
}

bool BodyPrint::admit(std::string_view line)
{
    // As standard error shows it: a control byte there takes four.
    const std::size_t size = DeveloperLog::presentedLength(line) + 1;
    if (!m_cut && size <= m_limit - m_printed) {
        m_printed += size;
        return true;
    }
    m_cut = true;
    ++m_linesLeftOut;
    return false;
}
