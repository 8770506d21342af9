#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "models/media_model.h"
#include "platform/toolkit/flow_end.h"
#include "run/asset_outcome.h"
#include "run/run_context.h"
#include "utils/body_log_budget.h"

// One download run over a listing, as a job that owns its work: fetches the
// assets one after another (each a unit of work, AssetDownload::fetch, given
// the run's context), tells what came of each as it comes and then how the
// run ended. Its owner starts it, applies what it tells through connections
// with itself as the receiver, and may cancel it; nothing else of the owner
// is known to the run.
//
// Made with new. Once ended it deletes itself from the event loop, after its
// last signal; a run that goes earlier, with its parent, stops the asset in
// flight as cancel() does. An asset's step holds what it needs of the run
// and may outlive it: its outcome then comes to no one.
class DownloadRun : public QObject {
    Q_OBJECT

public:
    // Fixes the run's context (RunContext::open): the chosen folder `root`,
    // opened once, and the page address its assets are resolved against.
    DownloadRun(std::vector<std::shared_ptr<const MediaModel>> listing, std::string root,
                const std::optional<std::string> &pageAddress, std::shared_ptr<BodyLogBudget> logBudget,
                QObject *parent = nullptr);
    ~DownloadRun() override;

    // Fetches the first asset; once. What it gives waits for the run's end:
    // after `completed` or `stopped` has been told, or once the asset in
    // flight has come back with the run gone. The wait holds nothing of the
    // run, and may be dropped. A run with no asset, or whose first assets
    // fail at once, tells so before this returns.
    FlowEnd::Awaiter start();

    // Ends the run: the asset in flight is stopped at once, what came of it
    // discarded, and no asset after it is fetched; the run then ends with
    // `stopped`, from the event loop. Harmless once the run is over.
    void cancel();
    bool isCancelled() const;

signals:
    // What came of an asset of the listing; not told once the run is cancelled.
    void assetFinished(const std::shared_ptr<const MediaModel> &asset, const AssetOutcome &outcome);
    // The run went through every asset: what came of each, in listing order.
    void completed(const std::vector<AssetOutcome> &outcomes);
    // The run was cancelled before it went through every asset.
    void stopped();

private:
    using Hold = std::shared_ptr<FlowEnd::Hold>;

    // The steps of the run: each asset's callback holds a share of its end.
    void fetchNext(const Hold &hold);
    void record(const AssetOutcome &outcome, const Hold &hold);
    void finish();

    std::vector<std::shared_ptr<const MediaModel>> m_listing;
    std::shared_ptr<const RunContext> m_context;
    std::vector<AssetOutcome> m_outcomes;
    FlowEnd m_end;
};
