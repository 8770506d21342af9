#include "run/download_run.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "run/asset_download.h"

DownloadRun::DownloadRun(std::vector<ContentMap::Key> listing, std::string root,
                         const std::optional<std::string> &pageAddress, std::shared_ptr<BodyLogBudget> logBudget)
    : m_listing(std::move(listing))
    , m_root(std::move(root))
    , m_logBudget(std::move(logBudget))
{
    try {
        m_page = HttpAddress::parse(pageAddress.value_or(std::string()));
    } catch (const std::invalid_argument &) {
        // Every asset then fails with nothing to resolve it against.
    }
    try {
        m_rootFolder = FolderHandle::open(m_root);
    } catch (const std::exception &error) {
        m_rootFailure = error.what(); // each asset then fails with it
    }
    m_outcomes.reserve(m_listing.size());
}

bool DownloadRun::isOver() const
{
    return m_cancellation->isCancelled() || m_outcomes.size() == m_listing.size();
}

QCoro::Task<AssetOutcome> DownloadRun::fetchCurrent() const
{
    return AssetDownload::fetch(current(), m_root, m_rootFolder, m_rootFailure, m_page, m_cancellation,
                                m_logBudget, m_sweep);
}

void DownloadRun::record(AssetOutcome outcome)
{
    m_outcomes.push_back(std::move(outcome));
}
