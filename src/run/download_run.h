#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "data/network/http/cancellation.h"
#include "run/asset_outcome.h"
#include "run/run_context.h"
#include "ui/screens/home/content_map.h"
#include "utils/body_log_budget.h"

// One download run over a listing, shared by its steps: its context (where
// its assets go and what they are resolved against, its cancellation, which
// stops the asset in flight and ends the run, the log budget its refused
// bodies share and its sweep of abandoned part files), fixed as it starts;
// the asset it is at; and what came of the assets before.
class DownloadRun {
public:
    // Fixes the run's context (RunContext::open): the chosen folder `root`,
    // opened once, and the page address its assets are resolved against.
    DownloadRun(std::vector<ContentMap::Key> listing, std::string root, const std::optional<std::string> &pageAddress,
                std::shared_ptr<BodyLogBudget> logBudget);

    const std::shared_ptr<Cancellation> &cancellation() const { return m_context->cancellation; }

    // Every asset has its outcome, or the run was stopped.
    bool isOver() const;
    // The asset the run is at; only while it is not over.
    const ContentMap::Key &current() const { return m_listing.at(m_outcomes.size()); }
    // Fetches the current asset (see AssetDownload::fetch); the task holds
    // what it needs of the run and may outlive it.
    QCoro::Task<AssetOutcome> fetchCurrent() const;
    // Notes the current asset's outcome and moves to the next asset.
    void record(AssetOutcome outcome);

    // The outcomes so far, in listing order.
    const std::vector<AssetOutcome> &outcomes() const { return m_outcomes; }

private:
    std::vector<ContentMap::Key> m_listing;
    std::shared_ptr<const RunContext> m_context;
    std::vector<AssetOutcome> m_outcomes;
};
