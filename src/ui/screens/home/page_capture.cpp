#include "ui/screens/home/page_capture.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include "data/network/http/http_failure.h"
#include "data/network/http/http_handler.h"
#include "models/json_decoding.h"
#include "platform/developer_log.h"
#include "platform/file_operations.h"
#include "utils/page_scanner.h"

namespace {

// Why a capture failed, in one line for the user.
std::string reasonFor(const std::exception &error)
{
    const auto *failure = dynamic_cast<const HttpFailure *>(&error);
    if (!failure) return error.what();
    if (failure->isRefusedStatus() && failure->response()) {
        const HttpResponse &response = *failure->response();
        std::string reason = "The page answered " + std::to_string(response.statusCode);
        if (!response.statusMessage.empty()) reason += " " + response.statusMessage;
        return reason;
    }
    return failure->summary();
}

// Every relative asset reference of the page, in order, each logged as it
// is found. What was found before a failure stays in `listing`.
void listAssets(std::string_view page, std::vector<std::shared_ptr<const MediaModel>> &listing)
{
    PageScanner::forEachAsset(page, [&](const TagMatch &match) {
        auto model = std::make_shared<const MediaModel>(MediaModel::fromRegex(match));
        DeveloperLog::log("message: " + model->toString() + " \n", "MATCHED-ASSETS");
        listing.push_back(std::move(model));
    });
}

} // namespace

QCoro::Task<CaptureResult> PageCapture::run(std::string address, std::string folder,
                                            std::shared_ptr<Cancellation> cancellation)
{
    CaptureResult result;
    // A folder that cannot be made is the reason the page cannot be saved
    // in it.
    std::optional<std::string> folderFailure;
    try {
        DeveloperLog::log("Directory created at: " + FileOperations::createFolder(folder));
    } catch (const std::exception &error) {
        folderFailure = error.what();
    }

    std::string stored;
    try {
        WebsiteContent page = co_await HttpHandler::getWebsiteContent(std::move(address), std::move(cancellation));
        result.pageAddress = std::move(page.address);
        if (!page.content.is_string()) {
            throw std::runtime_error("The page content is not text but JSON "
                                     + std::string(JsonDecoding::nameOf(page.shape)));
        }
        std::string &text = page.content.get_ref<std::string &>();
        // A page in another encoding is stored exactly as it came.
        const bool storedAsReceived = !page.undecodedBody.empty();
        stored = storedAsReceived ? std::move(page.undecodedBody) : std::move(text);
        const std::string_view scanned = storedAsReceived ? std::string_view(text) : std::string_view(stored);
        try {
            listAssets(scanned, result.listing);
        } catch (const std::exception &error) {
            // The page came: it is still stored, with what the scan found listed.
            DeveloperLog::log(error.what());
            result.failure = reasonFor(error);
        }
    } catch (const std::exception &error) {
        DeveloperLog::log(error.what());
        result.failure = reasonFor(error);
        co_return result;
    }

    try {
        FileOperations::writeText(folder + "/index.html", stored);
        result.indexWritten = true;
        DeveloperLog::log("index written");
    } catch (const std::exception &error) {
        const std::string reason = folderFailure.value_or(error.what());
        DeveloperLog::log(reason);
        if (!result.failure) result.failure = "Could not save the page: " + reason;
    }
    co_return result;
}
