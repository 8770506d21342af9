#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "data/network/http/cancellation.h"
#include "data/network/http/http_address.h"
#include "platform/files/folder_handle.h"
#include "platform/files/part_file_sweep.h"
#include "run/asset_outcome.h"
#include "ui/screens/home/content_map.h"
#include "utils/body_log_budget.h"

// One download run over a listing, shared by its steps: where its assets go
// and what they are resolved against, both fixed as it starts; the asset it
// is at; what came of the assets before; the folders it has cleared of
// abandoned part files; its cancellation, which stops the asset in flight
// and ends the run; and the log budget of the capture that listed its
// assets, which their refused bodies share.
class DownloadRun {
public:
    // Opens the chosen folder `root` once: the folder renamed or replaced
    // during the run does not move the rest of the run elsewhere. When it
    // cannot be opened, or there is no page address to resolve against,
    // each asset fails with the reason.
    DownloadRun(std::vector<ContentMap::Key> listing, std::string root, const std::optional<std::string> &pageAddress,
                std::shared_ptr<BodyLogBudget> logBudget);

    const std::shared_ptr<Cancellation> &cancellation() const { return m_cancellation; }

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
    std::string m_root;
    std::shared_ptr<const FolderHandle> m_rootFolder;
    std::string m_rootFailure;
    std::optional<HttpAddress> m_page;
    std::shared_ptr<Cancellation> m_cancellation = Cancellation::make();
    std::shared_ptr<BodyLogBudget> m_logBudget;
    std::shared_ptr<PartFileSweep> m_sweep = std::make_shared<PartFileSweep>();
    std::vector<AssetOutcome> m_outcomes;
};
