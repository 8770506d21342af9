/*
 * Replaces the developer log's sink with one that stores lines in arrival order, and puts the
 * former sink back at the end.
 */
#include "support/recording_log.h"

RecordingLog::RecordingLog()
{
    m_previous = DeveloperLog::setSink(
        [this](const std::string &message, const std::string &name) { m_lines.push_back({message, name}); });
}

RecordingLog::~RecordingLog()
{
    // The installed sink holds this object's address, so it must be replaced before m_lines is
    // destroyed.
    DeveloperLog::setSink(std::move(m_previous));
}

std::vector<std::string> RecordingLog::messages() const
{
    std::vector<std::string> out;
    out.reserve(m_lines.size());
    for (const auto &line : m_lines) out.push_back(line.message);
    return out;
}

bool RecordingLog::contains(const std::string &message) const
{
    return indexOf(message) >= 0;
}

int RecordingLog::indexOf(const std::string &message) const
{
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].message == message) return static_cast<int>(i);
    }
    return -1;
}
