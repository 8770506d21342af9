#pragma once

#include <cstddef>
#include <memory>

// How much of the refused bodies of one capture, with the download run of its
// assets, the request log prints. Each body is printed up to bodyShare bytes
// of log text; all of them together up to the capture's share. Once that is
// spent, a body is told in one line by its length and type, and the log says
// once why. The capture makes one as it starts and hands it to every request
// it makes; a new capture makes a new one.
class BodyLogBudget {
public:
    static constexpr std::size_t bodyShare = std::size_t{64} << 10;
    static constexpr std::size_t captureShare = std::size_t{16} << 20;

    explicit BodyLogBudget(std::size_t share = captureShare);
    static std::shared_ptr<BodyLogBudget> make(std::size_t share = captureShare);

    std::size_t share() const { return m_share; }
    // The most log text the next body may take; none once the share is spent.
    std::size_t nextBody() const;
    bool isSpent() const { return m_left == 0; }
    void spend(std::size_t bytes);
    // True once only: the first time it is asked after the share is spent.
    bool takeNotice();

private:
    std::size_t m_share;
    std::size_t m_left;
    bool m_noticeGiven = false;
};
