#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The printed form of one body held to a number of bytes of log text, each
// line counted as the developer log presents it (control bytes escaped) and
// with its line end. Lines are written while they fit; from the
// first that does not, none is, and what is left out is counted instead.
class BodyPrint {
public:
    explicit BodyPrint(std::size_t limit);

    // Whether the line is to be written; counts it either way.
    bool admit(std::string_view line);
    // Once a line is refused, the lines after it that are not even made, and
    // the bytes of the body that all of them stood for.
    void leaveOut(std::uint64_t lines, std::uint64_t bytes)
    {
        m_linesLeftOut += lines;
        m_bytesLeftOut += bytes;
    }

    bool isCut() const { return m_cut; }
    std::size_t printed() const { return m_printed; }
    std::uint64_t linesLeftOut() const { return m_linesLeftOut; }
    std::uint64_t bytesLeftOut() const { return m_bytesLeftOut; }

private:
    std::size_t m_limit;
    std::size_t m_printed = 0;
    bool m_cut = false;
    std::uint64_t m_linesLeftOut = 0;
    std::uint64_t m_bytesLeftOut = 0;
};
