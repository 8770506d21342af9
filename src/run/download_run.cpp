#include "run/download_run.h"

#include <utility>

#include <QMetaObject>

#include <qcoro/qcorotask.h>

#include "run/asset_download.h"

DownloadRun::DownloadRun(std::vector<std::shared_ptr<const MediaModel>> listing, std::string root,
                         const std::optional<std::string> &pageAddress, std::shared_ptr<BodyLogBudget> logBudget,
                         QObject *parent)
    : QObject(parent)
    , m_listing(std::move(listing))
    , m_context(RunContext::open(std::move(root), pageAddress, std::move(logBudget)))
{
    m_outcomes.reserve(m_listing.size());
}

DownloadRun::~DownloadRun()
{
    // Gone before it ended (with its parent): the step in flight stops its
    // transfer and takes back what it made on its own, for no one.
    cancel();
}

FlowEnd::Awaiter DownloadRun::start()
{
    // The wait is taken before the first step: a receiver of what that step
    // tells at once may end the run's life within it.
    const Hold first = m_end.hold();
    FlowEnd::Awaiter end = m_end.ended();
    fetchNext(first);
    return end;
}

void DownloadRun::cancel()
{
    m_context->cancellation->cancel();
}

bool DownloadRun::isCancelled() const
{
    return m_context->cancellation->isCancelled();
}

void DownloadRun::fetchNext(const Hold &hold)
{
    if (isCancelled() || m_outcomes.size() == m_listing.size()) {
        finish();
        return;
    }
    QCoro::connect(AssetDownload::fetch(m_listing[m_outcomes.size()], m_context), this,
                   [this, hold](const AssetOutcome &outcome) { record(outcome, hold); });
}

void DownloadRun::record(const AssetOutcome &outcome, const Hold &hold)
{
    // The next asset starts from the event loop: an asset that fails at
    // once (a target outside the folder) comes back within fetchNext, and a
    // page of thousands of them must not nest a call for each. Queued first:
    // a receiver of the signal below may end the run's life.
    QMetaObject::invokeMethod(
        this, [this, hold] { fetchNext(hold); }, Qt::QueuedConnection);
    // Once the run is cancelled (a capture started, or the owner stopped
    // it), what came of the asset is discarded.
    if (isCancelled()) return;
    const std::shared_ptr<const MediaModel> asset = m_listing[m_outcomes.size()];
    m_outcomes.push_back(outcome);
    emit assetFinished(asset, outcome);
}

void DownloadRun::finish()
{
    // Asked first, and nothing of the run touched after the signal, which
    // may end its life at once.
    deleteLater();
    if (isCancelled()) {
        emit stopped();
        return;
    }
    const std::vector<AssetOutcome> outcomes = std::move(m_outcomes);
    emit completed(outcomes);
}
