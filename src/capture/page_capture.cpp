/*
 * Runs one page capture as a coroutine, in three stages whose failures are handled apart.
 * Preparing the folder and part file may fail without stopping the fetch; a failed fetch, or a
 * body that is JSON other than a string, ends the run with no listing; a failed commit still
 * returns the listing. The stages meet in the shared stream, which takes the part file and any
 * store failure and gives them back with the reading when finished.
 */
#include "capture/page_capture.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include "capture/page_stream.h"
#include "data/network/http/failure_texts.h"
#include "data/network/http/http_failure.h"
#include "data/network/http/http_handler.h"
#include "models/json_decoding.h"
#include "platform/files/file_operations.h"
#include "platform/files/part_file.h"
#include "platform/log/developer_log.h"
#include "platform/log/developer_log_batch.h"

namespace {

// Why a capture failed, in one line for the user.
std::string reasonFor(const std::exception &error)
{
    const auto *failure = dynamic_cast<const HttpFailure *>(&error);
    if (!failure) return error.what();
    // A refused status without a response to quote falls through to the failure's own summary.
    if (failure->isRefusedStatus() && failure->response()) {
        const HttpResponse &response = *failure->response();
        return FailureTexts::told(FailureCause::pageRefused,
                                  {{}, {}, FailureTexts::statusText(response.statusCode, response.statusMessage)});
    }
    return failure->summary();
}

} // namespace

// The parameters are taken by value because the coroutine suspends at the fetch, when references
// to a caller's temporaries could already dangle.
QCoro::Task<CaptureResult> PageCapture::run(std::string address, std::string folder, Value headers,
                                            std::shared_ptr<Cancellation> cancellation,
                                            std::shared_ptr<BodyLogBudget> logBudget)
{
    CaptureResult result;
    // The page is written into a part file as it comes. A folder or part
    // file that cannot be made is the reason the page cannot be saved; the
    // page is still fetched and its assets listed.
    std::unique_ptr<PartFile> part;
    std::optional<std::string> storeFailure;
    try {
        DeveloperLog::log("Directory created at: " + FileOperations::createFolder(folder));
        // Reached only if the folder was made; when either step throws, part stays null.
        part = std::make_unique<PartFile>(folder + "/index.html");
    } catch (const std::exception &error) {
        storeFailure = error.what();
    }
    auto stream = std::make_shared<PageStream>(std::move(part), std::move(storeFailure));

    PageStream::Result page;
    try {
        result.pageAddress = co_await HttpHandler::streamWebsiteContent(std::move(address), std::move(headers), stream,
                                                                        std::move(cancellation), std::move(logBudget));
        page = stream->finish();
        // Throwing here shares the handler below, so the run returns before commit() and
        // index.html is not put in place.
        if (!page.reading.isText()) {
            throw std::runtime_error("The page content is not text but JSON "
                                     + std::string(JsonDecoding::nameOf(page.reading.shape)));
        }
    } catch (const std::exception &error) {
        DeveloperLog::log(error.what());
        result.failure = reasonFor(error);
        co_return result;
    }

    // Logged once the answer is, in the page's order, in large writes.
    {
        const DeveloperLogBatch matchedLines;
        for (const auto &model : page.reading.listing) {
            DeveloperLog::log("message: " + model->toString() + " \n", "MATCHED-ASSETS");
        }
    }
    // Moved only after the loop above has read it, and before the commit, so that a page that
    // cannot be saved still lists its assets.
    result.listing = std::move(page.reading.listing);

    try {
        if (!page.store) throw std::runtime_error(page.storeFailure.value_or("The page was not stored"));
        page.store->commit();
        // Set only once commit() has returned without throwing.
        result.indexWritten = true;
        DeveloperLog::log("index written");
    } catch (const std::exception &error) {
        const std::string reason = error.what();
        DeveloperLog::log(reason);
        result.failure = "Could not save the page: " + reason;
    }
    co_return result;
}
