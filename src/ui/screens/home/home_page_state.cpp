#include "ui/screens/home/home_page_state.h"

#include <stdexcept>

#include <QPointer>

#include "data/network/http/http_address.h"
#include "data/network/http/http_failure.h"
#include "data/network/http/http_handler.h"
#include "models/json_decoding.h"
#include "platform/developer_log.h"
#include "platform/file_operations.h"
#include "platform/file_target.h"
#include "platform/folder_handle.h"
#include "platform/folder_walk.h"
#include "ui/screens/headers/header_lines.h"
#include "utils/page_scanner.h"
#include "utils/target_path.h"
#include "utils/url_rule.h"

namespace {

// Runs alongside the capture, which neither waits for nor checks it.
QCoro::Task<> createFolderInBackground(std::string folder)
{
    try {
        const std::string created = co_await FileOperations::createFolder(std::move(folder));
        DeveloperLog::log("Directory created at: " + created);
    } catch (const std::exception &) {
    }
}

// Runs alongside the scan, which neither waits for nor checks it.
QCoro::Task<> writeIndexInBackground(std::string path, std::shared_ptr<const std::string> content)
{
    try {
        co_await FileOperations::writeText(std::move(path), std::move(content));
        DeveloperLog::log("index written");
    } catch (const std::exception &) {
    }
}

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

// Fetches one asset into its place under the chosen folder and tells how it
// went. Touches nothing but the file system, so it may outlive the state
// that started it. root is the chosen folder's path; rootFolder the folder
// itself, held open for the whole run (absent when it could not be opened,
// rootFailure then saying why). Every folder and file is made from that
// handle, one name at a time and never through a link, so no path changed
// during the run can send a write elsewhere. The folders made for an asset
// that fails are taken back while they are empty.
QCoro::Task<ContentStatus> downloadAsset(ContentMap::Key model, std::string root,
                                         std::shared_ptr<const FolderHandle> rootFolder, std::string rootFailure,
                                         std::optional<HttpAddress> page, std::shared_ptr<Cancellation> cancellation)
{
    std::optional<FolderWalk> walk;
    try {
        const std::string &reference = *model->path();
        if (reference.find('\0') != std::string::npos) {
            throw std::runtime_error("The reference \"" + DeveloperLog::escapeNul(reference)
                                     + "\" holds a NUL character");
        }
        const std::string folderPart = model->folderPath();
        const std::string fileName = model->fileName();
        const std::string relative = folderPart + fileName;
        const std::string folder = root + "/" + folderPart;
        const std::string file = folder + fileName;
        if (!TargetPath::staysInside(relative)) {
            throw std::runtime_error("The target \"" + file + "\" lies outside the chosen folder");
        }
        if (TargetPath::namesTheSameFile(relative, "index.html")) {
            throw std::runtime_error("The target \"" + file + "\" is the captured page \"" + root
                                     + "/index.html\": it is not replaced");
        }
        // Resolved as a browser resolves it, against the page that answered;
        // an address that cannot be fetched fails here, before any folder is made.
        if (!page) throw std::runtime_error("No page address to fetch \"" + reference + "\" from");
        std::string address = page->resolve(reference).text();
        if (!rootFolder) throw std::runtime_error(rootFailure);
        // Checked before anything is made or fetched, and again in the
        // asset's own folder, which may lie on another file system.
        const auto checkNameLength = [&](const FolderHandle &in) {
            if (fileName.size() <= in.nameLimit()) return;
            throw std::runtime_error("The file name of \"" + file + "\" is too long to store ("
                                     + std::to_string(fileName.size()) + " bytes, at most "
                                     + std::to_string(in.nameLimit()) + ")");
        };
        checkNameLength(*rootFolder);
        walk.emplace(rootFolder);
        std::shared_ptr<const FolderHandle> assetFolder = walk->enter(folderPart);
        DeveloperLog::log("path: " + folder);
        checkNameLength(*assetFolder);
        // Named rather than built inside the co_await: g++ 12 has been seen
        // to destroy such a temporary argument of a coroutine twice.
        FileTarget target{std::move(assetFolder), fileName, file};
        co_await HttpHandler::downloadFile(std::move(address), std::move(target), std::move(cancellation));
        co_return ContentStatus::success;
    } catch (const std::exception &error) {
        DeveloperLog::log(error.what(), "DOWNLOAD-ERROR");
    }
    if (walk) walk->removeMadeIfEmpty();
    co_return ContentStatus::error;
}

} // namespace

HomePageState::HomePageState(std::shared_ptr<FolderPicker> folderPicker, QObject *parent)
    : QObject(parent)
    , urlValidator(&UrlRule::validate)
    , m_folderPicker(std::move(folderPicker))
{
}

HomePageState::~HomePageState()
{
    stop();
}

void HomePageState::stop()
{
    if (m_captureCancellation) m_captureCancellation->cancel();
    if (m_runCancellation) m_runCancellation->cancel();
}

void HomePageState::setLoading(bool value)
{
    m_isLoading = value;
    emit rebuildRequested();
}

void HomePageState::setDownloading(bool value)
{
    m_isDownloading = value;
    emit rebuildRequested();
}

// The flows below check `self` after every wait: the state may be gone by then.

QCoro::Task<> HomePageState::getContent()
{
    const QPointer<HomePageState> self(this);
    // The listing a run walks is about to go: the run ends, and the asset in
    // flight with it.
    if (m_runCancellation) m_runCancellation->cancel();
    contentMap.value().clear();
    m_pageAddress.reset();
    const std::shared_ptr<FolderPicker> picker = m_folderPicker; // lives as long as its question
    std::optional<std::string> chosen = co_await picker->pickFolder();
    if (!self) co_return;
    m_saveDirectory = std::move(chosen);
    if (!m_saveDirectory) co_return;

    const std::string folder = *m_saveDirectory;
    setLoading(true);
    QCoro::Task<> folderCreation = createFolderInBackground(folder);
    std::optional<QCoro::Task<>> indexWrite;

    bool succeeded = false;
    std::optional<std::string> failure;
    const auto cancellation = Cancellation::make();
    m_captureCancellation = cancellation;
    try {
        WebsiteContent page = co_await HttpHandler::getWebsiteContent(urlController.toStdString(), cancellation);
        if (!self) co_return;
        if (!page.content.is_string()) {
            throw std::runtime_error("The page content is not text but JSON "
                                     + std::string(JsonDecoding::nameOf(page.shape)));
        }
        // One copy of the page serves the scan and the write.
        const auto text = std::make_shared<const std::string>(std::move(page.content.get_ref<std::string &>()));
        // A page in another encoding is stored exactly as it came.
        const auto stored = page.undecodedBody.empty()
                                ? text
                                : std::make_shared<const std::string>(std::move(page.undecodedBody));
        indexWrite = writeIndexInBackground(folder + "/index.html", stored);
        m_pageAddress = std::move(page.address);
        listAssets(*text);
        succeeded = true;
    } catch (const std::exception &error) {
        if (!self) co_return;
        DeveloperLog::log(error.what());
        failure = reasonFor(error);
    }
    setLoading(false);
    if (failure) emit captureFailed(QString::fromStdString(*failure));

    // The screen already shows the outcome; the capture as a whole ends once
    // the files it started writing are settled.
    co_await std::move(folderCreation);
    if (indexWrite) co_await std::move(*indexWrite);
    if (!self) co_return;
    emit captureFinished(succeeded);
}

QCoro::Task<> HomePageState::downloadContent()
{
    const QPointer<HomePageState> self(this);
    setDownloading(true);
    const auto cancellation = Cancellation::make();
    m_runCancellation = cancellation;
    const std::string root = m_saveDirectory.value_or(std::string());
    std::optional<HttpAddress> page;
    try {
        page = HttpAddress::parse(m_pageAddress.value_or(std::string()));
    } catch (const std::invalid_argument &) {
        // Every asset then fails with nothing to resolve it against.
    }
    // Opened once: the chosen folder renamed or replaced during the run
    // does not move the rest of the run elsewhere.
    std::shared_ptr<const FolderHandle> rootFolder;
    std::string rootFailure;
    try {
        rootFolder = FolderHandle::open(root);
    } catch (const std::exception &error) {
        rootFailure = error.what(); // each asset then fails with it
    }
    for (const ContentMap::Key &model : contentMap.value().keys()) {
        const ContentStatus status = co_await downloadAsset(model, root, rootFolder, rootFailure, page, cancellation);
        if (!self) co_return;
        // The listing this run walked is gone (a capture started), or the
        // run was stopped.
        if (cancellation->isCancelled()) break;
        contentMap.value().set(model, status);
    }
    const bool abandoned = cancellation->isCancelled();
    setDownloading(false);
    if (!abandoned) emit downloadCompleted();
}

void HomePageState::saveHeaders()
{
    const std::string text = headersController.toStdString();
    DeveloperLog::log("headers: " + HeaderLines::masked(text));
    HttpHandler::headers = HeaderLines::parse(text);
    DeveloperLog::log("headers: " + HeaderLines::maskedForm(HttpHandler::headers));
}

void HomePageState::listAssets(std::string_view page)
{
    ContentMap &map = contentMap.value();
    PageScanner::forEachAsset(page, [&](const TagMatch &match) {
        auto model = std::make_shared<const MediaModel>(MediaModel::fromRegex(match));
        DeveloperLog::log("message: " + model->toString() + " \n", "MATCHED-ASSETS");
        map.set(model, ContentStatus::pending);
    });
}
