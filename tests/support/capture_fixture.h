#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "capture/capture_result.h"
#include "platform/toolkit/given_folder_picker.h"
#include "run/asset_outcome.h"
#include "support/test_http_server.h"
#include "ui/screens/home/home_page_state.h"

// The page capture and the download run as the screen runs them, without a
// window: the loopback server, a fresh temporary folder whose "site" the
// folder picker answers, and the state. A test class derives from it
// (after QObject) and calls resetSite() from its init().
class CaptureFixture {
protected:
    TestHttpServer m_server;
    std::unique_ptr<QTemporaryDir> m_root;
    std::shared_ptr<GivenFolderPicker> m_picker;
    std::unique_ptr<HomePageState> m_state;

    // A new folder, picker and state; the requests so far forgotten.
    void resetSite();

    // A path under the temporary folder, and under the chosen "site" in it.
    QString folder(const QString &relative) const;
    QString saved(const QString &relative) const;

    void servePage(const QByteArray &path, const QByteArray &body);

    // Types the server's address of the path (or the address itself) and
    // runs the capture to its end: what came of it, or nothing when the
    // picker chose no folder.
    std::optional<CaptureResult> capture(const QString &path);
    std::optional<CaptureResult> captureAt(const QString &address);

    // Runs the download to its end: what came of each asset, or nothing
    // when the run did not complete.
    std::optional<std::vector<AssetOutcome>> download();

    // The statuses of the content map, in listing order.
    QStringList statuses() const;
};
