#include "ui/screens/home/home_page_state.h"

#include <stdexcept>

#include "data/network/http/http_address.h"
#include "data/network/http/http_handler.h"
#include "platform/developer_log.h"
#include "platform/file_operations.h"
#include "ui/screens/headers/header_lines.h"
#include "utils/page_scanner.h"
#include "utils/target_path.h"
#include "utils/url_rule.h"
#include "utils/utf8.h"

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
QCoro::Task<> writeIndexInBackground(std::string path, std::string content)
{
    try {
        co_await FileOperations::writeText(std::move(path), std::move(content));
        DeveloperLog::log("index written");
    } catch (const std::exception &) {
    }
}

} // namespace

HomePageState::HomePageState(std::shared_ptr<FolderPicker> folderPicker, QObject *parent)
    : QObject(parent)
    , urlValidator(&UrlRule::validate)
    , m_folderPicker(std::move(folderPicker))
{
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

QCoro::Task<> HomePageState::getContent()
{
    ++m_captures;
    contentMap.value().clear();
    m_pageAddress.reset();
    m_saveDirectory = co_await m_folderPicker->pickFolder();
    if (!m_saveDirectory) co_return;

    const std::string folder = *m_saveDirectory;
    setLoading(true);
    QCoro::Task<> folderCreation = createFolderInBackground(folder);
    std::optional<QCoro::Task<>> indexWrite;

    bool succeeded = false;
    try {
        const WebsiteContent page = co_await HttpHandler::getWebsiteContent(urlController.toStdString());
        if (!page.content.is_string()) {
            throw std::runtime_error(std::string("The page content is not text but JSON ") + page.content.type_name());
        }
        const std::string &text = page.content.get_ref<const std::string &>();
        // A page in another encoding is stored exactly as it came.
        indexWrite = writeIndexInBackground(folder + "/index.html", Utf8::isValid(page.body) ? text : page.body);
        m_pageAddress = page.address;
        listAssets(text);
        succeeded = true;
    } catch (const std::exception &error) {
        DeveloperLog::log(error.what());
    }
    setLoading(false);

    // The screen already shows the outcome; the capture as a whole ends once
    // the files it started writing are settled.
    co_await std::move(folderCreation);
    if (indexWrite) co_await std::move(*indexWrite);
    emit captureFinished(succeeded);
}

QCoro::Task<> HomePageState::downloadContent()
{
    setDownloading(true);
    const unsigned long capture = m_captures;
    const std::string root = m_saveDirectory.value_or(std::string());
    std::optional<HttpAddress> page;
    try {
        page = HttpAddress::parse(m_pageAddress.value_or(std::string()));
    } catch (const std::invalid_argument &) {
        // Every asset then fails with nothing to resolve it against.
    }
    for (const ContentMap::Key &model : contentMap.value().keys()) {
        const ContentStatus status = co_await downloadAsset(model, root, page);
        if (capture != m_captures) break; // the listing this run walked is gone
        contentMap.value().set(model, status);
    }
    const bool abandoned = capture != m_captures;
    setDownloading(false);
    if (!abandoned) emit downloadCompleted();
}

QCoro::Task<ContentStatus> HomePageState::downloadAsset(ContentMap::Key model, std::string root,
                                                        std::optional<HttpAddress> page)
{
    try {
        const std::string folder = root + "/" + model->folderPath();
        const std::string file = folder + model->fileName();
        if (!TargetPath::staysInside(model->folderPath() + model->fileName())) {
            throw std::runtime_error("The target \"" + file + "\" lies outside the chosen folder");
        }
        const std::string created = co_await FileOperations::createFolder(folder);
        DeveloperLog::log("path: " + created);
        // Resolved as a browser resolves it, against the page that answered.
        if (!page) throw std::runtime_error("No page address to fetch \"" + *model->path() + "\" from");
        std::string address = page->resolve(*model->path()).text();
        co_await HttpHandler::downloadFile(std::move(address), file);
        co_return ContentStatus::success;
    } catch (const std::exception &error) {
        DeveloperLog::log(error.what(), "DOWNLOAD-ERROR");
    }
    co_return ContentStatus::error;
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
