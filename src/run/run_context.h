#pragma once

#include <memory>
#include <optional>
#include <string>

#include "data/network/http/cancellation.h"
#include "data/network/http/http_address.h"
#include "platform/files/folder_handle.h"
#include "platform/files/part_file_sweep.h"
#include "utils/body_log_budget.h"

// What every asset of one download run shares, fixed as the run starts and
// handed as it is to each asset's step (AssetDownload::fetch), which may
// outlive the run. `root` is the chosen folder's path and `rootFolder` the
// folder itself, held open for the whole run (absent when it could not be
// opened, `rootFailure` then saying why). `page` is the address that
// answered the capture, which the references are resolved against (absent
// when there is none). Cancelling `cancellation` stops the asset in flight
// and ends the run; `logBudget` is the capture's, shared by the refused
// bodies of its assets; `sweep` keeps the folders the run has cleared of
// abandoned part files. Only those last three change as the run goes, and
// only behind their pointers.
struct RunContext {
    std::string root;
    std::shared_ptr<const FolderHandle> rootFolder;
    std::string rootFailure;
    std::optional<HttpAddress> page;
    std::shared_ptr<Cancellation> cancellation;
    std::shared_ptr<BodyLogBudget> logBudget;
    std::shared_ptr<PartFileSweep> sweep;

    // Opens the chosen folder `root` once, so that the folder renamed or
    // replaced during the run does not move the rest of the run elsewhere,
    // and reads the page address. When the folder cannot be opened, or there
    // is no page address to resolve against, each asset fails with the reason.
    static std::shared_ptr<const RunContext> open(std::string root, const std::optional<std::string> &pageAddress,
                                                  std::shared_ptr<BodyLogBudget> logBudget);
};
