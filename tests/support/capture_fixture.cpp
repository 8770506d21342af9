/*
 * Drives the real page state against the local server and collects what its signals report. Each
 * run connects a local listener, waits for the task in a nested event loop, and returns what the
 * signal delivered, or nothing if it was not emitted. resetSite() must come first, since the other
 * helpers use the folder and state it creates.
 */
#include "support/capture_fixture.h"

#include <QObject>

#include "support/await_task.h"

void CaptureFixture::resetSite()
{
    // The old state goes first, before the folder it worked in is deleted by the next line.
    m_state.reset();
    m_root = std::make_unique<QTemporaryDir>();
    m_picker = std::make_shared<GivenFolderPicker>(folder(QStringLiteral("site")).toStdString());
    m_state = std::make_unique<HomePageState>(m_picker);
    m_server.clearRequests();
}

QString CaptureFixture::folder(const QString &relative) const
{
    return m_root->filePath(relative);
}

QString CaptureFixture::saved(const QString &relative) const
{
    return m_root->filePath(QStringLiteral("site/") + relative);
}

void CaptureFixture::servePage(const QByteArray &path, const QByteArray &body)
{
    m_server.route(path, TestHttpServer::html(body));
}

std::optional<CaptureResult> CaptureFixture::capture(const QString &path)
{
    return captureAt(m_server.url(path));
}

std::optional<CaptureResult> CaptureFixture::captureAt(const QString &address)
{
    m_state->urlController.setText(address);
    std::optional<CaptureResult> ended;
    // Declared after the result, so destroyed before it: a task that outlives a timed-out wait
    // cannot write to a local that is gone.
    const QObject listener; // ends the connection with this call, however it ends
    QObject::connect(m_state.get(), &HomePageState::captureEnded, &listener,
                     [&ended](const CaptureResult &result) { ended = result; });
    awaitTask(m_state->getContent());
    return ended;
}

std::optional<std::vector<AssetOutcome>> CaptureFixture::download()
{
    std::optional<std::vector<AssetOutcome>> completed;
    const QObject listener; // ends the connection with this call, however it ends
    QObject::connect(m_state.get(), &HomePageState::downloadCompleted, &listener,
                     [&completed](const std::vector<AssetOutcome> &outcomes) { completed = outcomes; });
    // A failure of the task is rethrown here, so an empty result means only that the signal never
    // came.
    awaitTask(m_state->downloadContent());
    return completed;
}

QStringList CaptureFixture::statuses() const
{
    QStringList out;
    for (const auto &entry : m_state->contentMap.value()) out << QString::fromUtf8(contentStatusName(entry.status));
    return out;
}
