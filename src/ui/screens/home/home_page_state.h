#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QObject>

#include <qcoro/qcorotask.h>

#include "platform/editable_text.h"
#include "platform/folder_picker.h"
#include "ui/screens/home/observable_content_map.h"

// Everything the home screen changes while the window is open, and its flows.
// Runs without a window: the screen follows rebuildRequested.
class HomePageState : public QObject {
    Q_OBJECT

public:
    explicit HomePageState(std::shared_ptr<FolderPicker> folderPicker, QObject *parent = nullptr);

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

    // Sets the flag at once and asks the screen to rebuild.
    void setLoading(bool value);

    // Captures the page at the typed address: asks for a folder, fetches the
    // page, stores it as index.html and lists every relative asset reference
    // as pending.
    QCoro::Task<> getContent();

    // Replaces the request headers of the page fetch with the lines of the
    // headers text.
    void saveHeaders();

signals:
    void rebuildRequested();
    // A capture that got a folder has ended, with or without a listing, and
    // the files it started writing are settled.
    void captureFinished(bool succeeded);

private:
    void listAssets(std::string_view page);

    std::shared_ptr<FolderPicker> m_folderPicker;
};
