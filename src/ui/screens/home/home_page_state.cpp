#include "ui/screens/home/home_page_state.h"

#include <utility>

#include "capture/page_capture.h"
#include "capture/url_rule.h"
#include "data/network/http/header_lines.h"
#include "data/network/http/http_handler.h"
#include "models/value.h"
#include "platform/log/developer_log.h"
#include "run/download_run.h"

namespace {

// The folder question as a unit of work: keeps the picker as long as its
// question is open, whatever becomes of the state that asked.
QCoro::Task<std::optional<std::string>> askForFolder(std::shared_ptr<FolderPicker> picker)
{
    co_return co_await picker->pickFolder();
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
    if (m_run) m_run->cancel();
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
    // The listing a run walks is about to go: the run ends, and the asset in
    // flight with it.
    if (m_run) m_run->cancel();
    contentMap.value().clear();
    m_pageAddress.reset();
    FlowEnd end;
    QCoro::connect(askForFolder(m_folderPicker), this,
                   [this, hold = end.hold()](std::optional<std::string> chosen) { captureInto(std::move(chosen), hold); });
    co_await end.ended();
}

void HomePageState::captureInto(std::optional<std::string> chosen, const Hold &hold)
{
    m_saveDirectory = std::move(chosen);
    if (!m_saveDirectory) {
        // The listing was emptied as the question was asked: the rows drawn
        // before, and the floating button over them, go with it.
        emit rebuildRequested();
        return;
    }
    setLoading(true);
    const auto cancellation = Cancellation::make();
    m_captureCancellation = cancellation;
    m_logBudget = BodyLogBudget::make(m_bodyLogShare);
    // The headers as saved now: a save made during the capture is for the next.
    Value headers = HttpHandler::headers;
    QCoro::connect(PageCapture::run(urlController.toStdString(), *m_saveDirectory, std::move(headers), cancellation,
                                    m_logBudget),
                   this, [this, hold](const CaptureResult &result) { applyCapture(result); });
}

void HomePageState::applyCapture(const CaptureResult &result)
{
    contentMap.value().setAll(result.listing, ContentStatus::pending);
    m_pageAddress = result.pageAddress;
    setLoading(false);
    emit captureEnded(result);
}

QCoro::Task<> HomePageState::downloadContent()
{
    setDownloading(true);
    if (!m_logBudget) m_logBudget = BodyLogBudget::make(m_bodyLogShare);
    auto *run = new DownloadRun(contentMap.value().keys(), m_saveDirectory.value_or(std::string()), m_pageAddress,
                                m_logBudget, this);
    m_run = run;
    connect(run, &DownloadRun::assetFinished, this, &HomePageState::applyAsset);
    connect(run, &DownloadRun::completed, this, &HomePageState::applyRunCompleted);
    connect(run, &DownloadRun::stopped, this, &HomePageState::applyRunStopped);
    // Nothing of the state, nor of the run, is touched once the run has started.
    co_await run->start();
}

void HomePageState::applyAsset(const ContentMap::Key &asset, const AssetOutcome &outcome)
{
    contentMap.value().set(asset, outcome.status);
}

void HomePageState::applyRunCompleted(const std::vector<AssetOutcome> &outcomes)
{
    setDownloading(false);
    emit downloadCompleted(outcomes);
}

void HomePageState::applyRunStopped()
{
    setDownloading(false);
}

void HomePageState::saveHeaders()
{
    const std::string text = headersController.toStdString();
    DeveloperLog::log("headers: " + HeaderLines::masked(text));
    HttpHandler::headers = HeaderLines::parse(text);
    DeveloperLog::log("headers: " + HeaderLines::maskedForm(HttpHandler::headers));
}
