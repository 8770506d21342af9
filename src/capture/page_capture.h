#pragma once

#include <memory>
#include <string>

#include <qcoro/qcorotask.h>

#include "capture/capture_result.h"
#include "data/network/http/cancellation.h"
#include "models/value.h"
#include "utils/body_log_budget.h"

// The page capture as a unit of work, once a folder is chosen: makes the
// folder, fetches the page at the address with the request headers given
// (name → value, in order: the caller's copy of the saved ones, so that a
// save made meanwhile is for the next capture), and reads it as it arrives
// (PageStream): written into index.html's part file and scanned for asset
// references on the way. index.html takes its name once the page is whole
// and is text. Touches nothing but the network, the file system and the
// developer log, and fails with nothing: every failure comes back in the
// result, so whoever started it applies the result, or drops it when there
// is nothing left to apply it to. Cancelling `cancellation` stops the page
// fetch at once. A refused page's body is logged within `logBudget`, the
// capture's.
namespace PageCapture {

QCoro::Task<CaptureResult> run(std::string address, std::string folder, Value headers,
                               std::shared_ptr<Cancellation> cancellation, std::shared_ptr<BodyLogBudget> logBudget);

} // namespace PageCapture
