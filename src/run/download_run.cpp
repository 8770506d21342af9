#include "run/download_run.h"

#include <utility>

#include "run/asset_download.h"

DownloadRun::DownloadRun(std::vector<ContentMap::Key> listing, std::string root,
                         const std::optional<std::string> &pageAddress, std::shared_ptr<BodyLogBudget> logBudget)
    : m_listing(std::move(listing))
    , m_context(RunContext::open(std::move(root), pageAddress, std::move(logBudget)))
{
    m_outcomes.reserve(m_listing.size());
}

bool DownloadRun::isOver() const
{
    return m_context->cancellation->isCancelled() || m_outcomes.size() == m_listing.size();
}

QCoro::Task<AssetOutcome> DownloadRun::fetchCurrent() const
{
    return AssetDownload::fetch(current(), m_context);
}

void DownloadRun::record(AssetOutcome outcome)
{
    m_outcomes.push_back(std::move(outcome));
}
