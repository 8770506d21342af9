#pragma once

#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "data/network/http/cancellation.h"
#include "data/network/http/http_address.h"
#include "platform/files/folder_handle.h"
#include "platform/files/part_file_sweep.h"
#include "run/asset_outcome.h"
#include "ui/screens/home/content_map.h"
#include "utils/body_log_budget.h"

// One asset of a download run as a unit of work: fetches it into its place
// under the chosen folder and tells how it went. Touches nothing but the
// network, the file system and the developer log (a failure is logged under
// "DOWNLOAD-ERROR"), and fails with nothing: whoever started it applies the
// outcome, or drops it. root is the chosen folder's path; rootFolder the
// folder itself, held open for the whole run (absent when it could not be
// opened, rootFailure then saying why). Every folder and file is made from
// that handle, one name at a time and never through a link, so no path
// changed during the run can send a write elsewhere. The folders made for
// an asset that fails are taken back while they are empty. The reference
// is resolved against `page`, the address that answered the capture; a
// refused asset's body is logged within `logBudget`, the capture's. The
// asset's folder is cleared through `sweep` of the part files that earlier
// writers, ended midway, left there, before the asset is fetched.
namespace AssetDownload {

QCoro::Task<AssetOutcome> fetch(ContentMap::Key model, std::string root, std::shared_ptr<const FolderHandle> rootFolder,
                                std::string rootFailure, std::optional<HttpAddress> page,
                                std::shared_ptr<Cancellation> cancellation, std::shared_ptr<BodyLogBudget> logBudget,
                                std::shared_ptr<PartFileSweep> sweep);

} // namespace AssetDownload
