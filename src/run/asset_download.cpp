#include "run/asset_download.h"

#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "data/network/http/http_handler.h"
#include "platform/files/file_target.h"
#include "platform/files/folder_handle.h"
#include "platform/files/folder_walk.h"
#include "platform/files/target_path.h"
#include "platform/log/developer_log.h"

QCoro::Task<AssetOutcome> AssetDownload::fetch(std::shared_ptr<const MediaModel> model, std::shared_ptr<const RunContext> context)
{
    const std::string &root = context->root;
    const std::shared_ptr<const FolderHandle> &rootFolder = context->rootFolder;
    std::optional<FolderWalk> walk;
    std::string file;
    std::string reason;
    try {
        const std::string_view reference = *model->path();
        if (reference.find('\0') != std::string::npos) {
            throw std::runtime_error("The reference \"" + DeveloperLog::escapeNul(reference)
                                     + "\" holds a NUL character");
        }
        const std::string folderPart = model->folderPath();
        const std::string fileName = model->fileName();
        const std::string relative = folderPart + fileName;
        const std::string folder = root + "/" + folderPart;
        file = folder + fileName;
        if (!TargetPath::staysInside(relative)) {
            throw std::runtime_error("The target \"" + file + "\" lies outside the chosen folder");
        }
        if (TargetPath::namesTheSameFile(relative, "index.html")) {
            throw std::runtime_error("The target \"" + file + "\" is the captured page \"" + root
                                     + "/index.html\": it is not replaced");
        }
        // Resolved as a browser resolves it, against the page that answered;
        // an address that cannot be fetched fails here, before any folder is made.
        if (!context->page) {
            throw std::runtime_error("No page address to fetch \"" + std::string(reference) + "\" from");
        }
        std::string address = context->page->resolve(reference).text();
        if (!rootFolder) throw std::runtime_error(context->rootFailure);
        // Checked before anything is made or fetched, and again in the
        // asset's own folder, which may lie on another file system.
        const auto checkNameLength = [&](const FolderHandle &in) {
            if (fileName.size() <= in.nameLimit()) return;
            throw std::runtime_error("The file name of \"" + file + "\" is too long to store ("
                                     + std::to_string(fileName.size()) + " bytes, at most "
                                     + std::to_string(in.nameLimit()) + ")");
        };
        checkNameLength(*rootFolder);
        // The whole path must be one a program can open by path: the files
        // are made through descriptors, which would go deeper.
        const size_t pathLength = root.size() + 1 + TargetPath::normalized(relative).size();
        if (pathLength > rootFolder->pathLimit()) {
            throw std::runtime_error("The path of \"" + file + "\" is too long to store ("
                                     + std::to_string(pathLength) + " bytes, at most "
                                     + std::to_string(rootFolder->pathLimit()) + ")");
        }
        walk.emplace(rootFolder);
        std::shared_ptr<const FolderHandle> assetFolder = walk->enter(folderPart);
        DeveloperLog::log("path: " + folder);
        checkNameLength(*assetFolder);
        if (context->sweep) context->sweep->enter(TargetPath::normalized(folderPart), *assetFolder);
        // Named rather than built inside the co_await: g++ 12 has been seen
        // to destroy such a temporary argument of a coroutine twice.
        FileTarget target{std::move(assetFolder), fileName, file};
        co_await HttpHandler::downloadFile(std::move(address), std::move(target), context->cancellation,
                                           context->logBudget);
        co_return AssetOutcome::succeeded(std::move(file));
    } catch (const std::exception &error) {
        reason = error.what();
        DeveloperLog::log(reason, "DOWNLOAD-ERROR");
    }
    if (walk) walk->removeMadeIfEmpty();
    co_return AssetOutcome::failed(std::move(file), std::move(reason));
}
