#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "models/media_model.h"
#include "run/asset_outcome.h"
#include "run/run_context.h"

// One asset of a download run as a unit of work: fetches it into its place
// under the run's chosen folder and tells how it went. Touches nothing but
// the network, the file system and the developer log (a failure is logged
// under "DOWNLOAD-ERROR"), and fails with nothing: whoever started it applies
// the outcome, or drops it. All it takes of the run is its context, which
// it holds until it ends. Every folder and file is made from the chosen
// folder held open, one name at a time and never through a link, so no
// path changed during the run can send a write elsewhere. The folders made
// for an asset that fails are taken back while they are empty. The
// reference is resolved against the context's page address; a refused
// asset's body is logged within the context's log budget. The asset's
// folder is cleared through the context's sweep of the part files that
// earlier writers, ended midway, left there, before the asset is fetched.
namespace AssetDownload {

QCoro::Task<AssetOutcome> fetch(std::shared_ptr<const MediaModel> model, std::shared_ptr<const RunContext> context);

} // namespace AssetDownload
