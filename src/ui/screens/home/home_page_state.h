#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "capture/capture_result.h"
#include "data/network/http/cancellation.h"
#include "platform/toolkit/editable_text.h"
#include "platform/toolkit/flow_end.h"
#include "platform/toolkit/folder_picker.h"
#include "run/asset_outcome.h"
#include "ui/screens/home/content_map.h"
#include "ui/screens/home/observable_content_map.h"
#include "utils/body_log_budget.h"

class DownloadRun;

// Everything the home screen changes while the window is open, and its flows.
// Runs without a window: the screen follows rebuildRequested. The capture is
// a unit of work (PageCapture::run) that takes what it needs by value and
// returns what came of it; the state applies the result in the callback of
// QCoro::connect with itself as the context. The download is a DownloadRun,
// a child of the state that fetches the assets itself and tells what came of
// each and how it ended; the state applies that through connections that end
// with it. So the flows may outlive the state: once it is gone, QCoro drops
// the capture's result, and the run goes with it, its asset in flight
// stopped, without touching it.
class HomePageState : public QObject {
    Q_OBJECT

public:
    explicit HomePageState(std::shared_ptr<FolderPicker> folderPicker, QObject *parent = nullptr);
    // Stops what the flows have in flight (see stop).
    ~HomePageState() override;

    // Nothing when the text passes the URL rule, else the message to show.
    const std::function<std::optional<std::string>(std::string_view)> urlValidator;
    EditableText urlController;

private:
    bool m_isLoading = false;
    bool m_isDownloading = false;
    std::optional<std::string> m_saveDirectory;

public:
    ObservableContentMap contentMap;
    EditableText headersController;

    bool isLoading() const { return m_isLoading; }
    bool isDownloading() const { return m_isDownloading; }
    const std::optional<std::string> &saveDirectory() const { return m_saveDirectory; }

    // Set the flag at once and ask the screen to rebuild.
    void setLoading(bool value);
    void setDownloading(bool value);

    // The address that answered the last capture, after redirects; the
    // assets are resolved against it.
    const std::optional<std::string> &pageAddress() const { return m_pageAddress; }

    // Captures the page at the typed address: asks for a folder, fetches the
    // page, lists every relative asset reference as pending and stores the
    // page as index.html. A capture that got a folder ends with captureEnded.
    // The task completes once the capture has ended and its result is
    // applied, or once it ended with the state gone.
    QCoro::Task<> getContent();

    // Fetches every listed asset, one after another, into the folder under
    // the chosen folder that mirrors its reference, and marks it success or
    // error. The chosen folder is held open for the whole run and every
    // write is made from it, never through a link below it; an asset that
    // fails leaves no empty folder it made. A capture started meanwhile ends
    // the run at once: the asset in flight is stopped, what came of it
    // discarded, and the new listing is left untouched. The task completes
    // as the run ends, or once it ended with the state gone.
    QCoro::Task<> downloadContent();

    // Ends what the flows have in flight, as closing the window does: the
    // page fetch and the asset being fetched stop at once (what came of the
    // asset is discarded) and the run goes no further. The flows then end
    // from the event loop.
    void stop();

    // Replaces the request headers of the page fetch with the lines of the
    // headers text, from the next capture on: a capture takes its copy of
    // them as it starts, once it has its folder.
    void saveHeaders();

    // How much log text the refused bodies of each capture, with the run of
    // its assets, may take (BodyLogBudget), from the next capture on.
    void setBodyLogShare(std::size_t bytes) { m_bodyLogShare = bytes; }

signals:
    void rebuildRequested();
    // A run went through every asset of its listing: what came of each, in
    // listing order. A run stopped, or ended by a new capture, does not
    // complete.
    void downloadCompleted(const std::vector<AssetOutcome> &outcomes);
    // A capture that got a folder has ended, index.html written or not, and
    // its result is applied: comes as the busy flag clears.
    void captureEnded(const CaptureResult &result);

private:
    using Hold = std::shared_ptr<FlowEnd::Hold>;

    // The steps of the capture, each applying what the one before returned.
    void captureInto(std::optional<std::string> chosen, const Hold &hold);
    void applyCapture(const CaptureResult &result);
    // What a run tells, applied as it comes.
    void applyAsset(const ContentMap::Key &asset, const AssetOutcome &outcome);
    void applyRunCompleted(const std::vector<AssetOutcome> &outcomes);
    void applyRunStopped();

    std::shared_ptr<FolderPicker> m_folderPicker;
    std::optional<std::string> m_pageAddress;
    // Stops the page fetch of the capture in flight.
    std::shared_ptr<Cancellation> m_captureCancellation;
    // The last run started, while it lasts; a capture that starts cancels it.
    QPointer<DownloadRun> m_run;
    // What the refused bodies of the last capture and of its run may still
    // print; each capture starts a new one.
    std::size_t m_bodyLogShare = BodyLogBudget::captureShare;
    std::shared_ptr<BodyLogBudget> m_logBudget;
};
