#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QObject>

#include <qcoro/qcorotask.h>

#include "data/network/http/cancellation.h"
#include "data/network/http/http_address.h"
#include "platform/editable_text.h"
#include "platform/folder_picker.h"
#include "ui/screens/home/observable_content_map.h"

// Everything the home screen changes while the window is open, and its flows.
// Runs without a window: the screen follows rebuildRequested. The flows may
// outlive the state: one whose state is gone ends at its next step without
// touching it.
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

    // The address that answered the last successful capture, after redirects;
    // the assets are resolved against it.
    const std::optional<std::string> &pageAddress() const { return m_pageAddress; }

    // Captures the page at the typed address: asks for a folder, fetches the
    // page, stores it as index.html and lists every relative asset reference
    // as pending.
    QCoro::Task<> getContent();

    // Fetches every listed asset, one after another, into the folder under
    // the chosen folder that mirrors its reference, and marks it success or
    // error. The chosen folder is held open for the whole run and every
    // write is made from it, never through a link below it; an asset that
    // fails leaves no empty folder it made. A capture started meanwhile ends
    // the run at once: the asset in flight is stopped, what came of it
    // discarded, and the new listing is left untouched.
    QCoro::Task<> downloadContent();

    // Ends what the flows have in flight, as closing the window does: the
    // page fetch and the asset being fetched stop at once (what came of the
    // asset is discarded) and the run goes no further. The flows then end
    // from the event loop.
    void stop();

    // Replaces the request headers of the page fetch with the lines of the
    // headers text.
    void saveHeaders();

signals:
    void rebuildRequested();
    // A run went through every asset of its listing.
    void downloadCompleted();
    // A capture that got a folder failed; the reason is one line for the
    // user ("The page answered 404 Not Found"). Comes as the busy flag clears.
    void captureFailed(const QString &reason);
    // A capture that got a folder has ended, with or without a listing, and
    // the files it started writing are settled.
    void captureFinished(bool succeeded);

private:
    void listAssets(std::string_view page);

    std::shared_ptr<FolderPicker> m_folderPicker;
    std::optional<std::string> m_pageAddress;
    // Stop the page fetch of the capture in flight and the run in flight; a
    // capture that starts stops the run.
    std::shared_ptr<Cancellation> m_captureCancellation;
    std::shared_ptr<Cancellation> m_runCancellation;
};
