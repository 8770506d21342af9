#pragma once

#include <string>
#include <vector>

#include "platform/log/developer_log.h"

// Captures the developer log for the lifetime of the object.
class RecordingLog {
public:
    struct Line {
        std::string message;
        std::string name;
    };

    RecordingLog();
    ~RecordingLog();
    RecordingLog(const RecordingLog &) = delete;
    RecordingLog &operator=(const RecordingLog &) = delete;

    const std::vector<Line> &lines() const { return m_lines; }
    std::vector<std::string> messages() const;
    bool contains(const std::string &message) const;
    // Index of the first line with this message, or -1.
    int indexOf(const std::string &message) const;
    void clear() { m_lines.clear(); }

private:
    std::vector<Line> m_lines;
    DeveloperLog::Sink m_previous;
};
