#pragma once

#include <memory>

#include <QPointer>
#include <QWidget>

#include "ui/screens/headers/modal_overlay.h"
#include "ui/screens/home/home_page_state.h"

class ContentList;
class DownloadButton;
class FloatingDownloadButton;
class FolderPicker;
class IconButton;
class UrlField;

// The application's only screen. It reads the state only when it rebuilds:
// when the state asks (setLoading, setDownloading), when the content map's
// holder is given a new map, and when its own size changes. The list shows
// the map as it was at the last rebuild.
class HomePage : public QWidget {
    Q_OBJECT

public:
    // Without a picker the platform's folder dialog is used.
    explicit HomePage(std::shared_ptr<FolderPicker> folderPicker = nullptr, QWidget *parent = nullptr);

    HomePageState &state() { return *m_state; }

    // Opens the headers dialog over the window and returns at once.
    void showSettingsDialog();
    // The open headers dialog, if any.
    ModalOverlay *settingsDialog() const { return m_dialog; }

    // The Download button's press: ignored while a capture runs; a valid
    // address starts the capture, any other text shows the notification.
    void pressDownload();
    // The floating button's press: ignored while a run is in progress.
    void pressFloatingDownload();
    // Ctrl+L: the address field takes the focus with all its text selected;
    // ignored while the headers dialog is open.
    void focusAddress();

    UrlField *urlField() const { return m_urlField; }
    IconButton *settingsButton() const { return m_settingsButton; }
    DownloadButton *downloadButton() const { return m_downloadButton; }
    ContentList *contentList() const { return m_contentList; }
    FloatingDownloadButton *floatingButton() const { return m_floatingButton; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void placeFloatingButton();
    void showCompletion();
    void showCaptureEnd(const CaptureResult &result);

    HomePageState *m_state = nullptr;
    UrlField *m_urlField = nullptr;
    IconButton *m_settingsButton = nullptr;
    DownloadButton *m_downloadButton = nullptr;
    ContentList *m_contentList = nullptr;
    FloatingDownloadButton *m_floatingButton = nullptr;
    QPointer<ModalOverlay> m_dialog;
    QPointer<QWidget> m_watchedWindow;
};
