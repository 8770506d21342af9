#include "ui/screens/home/widgets/home_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QListView>
#include <QShortcut>
#include <QVBoxLayout>

#include "platform/dialog_folder_picker.h"
#include "ui/screens/headers/headers_text.h"
#include "ui/screens/headers/modal_overlay.h"
#include "ui/screens/home/widgets/asset_list_view.h"
#include "ui/screens/home/widgets/content_list.h"
#include "ui/screens/home/widgets/download_button.h"
#include "ui/screens/home/widgets/floating_download_button.h"
#include "ui/screens/home/widgets/icon_button.h"
#include "ui/screens/home/widgets/url_field.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/material_icons.h"
#include "utils/app_utils/widget_extensions/extend_padding.h"
#include "utils/modals/app_modals/toaster.h"
#include "widgets/winform/main_win_form.h"

namespace {

constexpr int gap = 12;
constexpr qreal downloadWidthShare = 0.35;
constexpr int floatingMargin = 16;
constexpr qreal dialogWidthShare = 0.8;
constexpr int dialogMaxWidth = 560;

} // namespace

HomePage::HomePage(std::shared_ptr<FolderPicker> folderPicker, QWidget *parent)
    : QWidget(parent)
{
    if (!folderPicker) folderPicker = std::make_shared<DialogFolderPicker>(this);
    m_state = new HomePageState(std::move(folderPicker), this);

    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, AppTheme::background());
    setPalette(colours);

    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);

    m_urlField = new UrlField(m_state->urlController);
    m_settingsButton = new IconButton(MaterialIcons::settings, AppTheme::secondary(), tr("Request headers"));
    auto *addressRow = new QHBoxLayout;
    addressRow->setContentsMargins(0, 0, 0, 0);
    addressRow->setSpacing(4);
    addressRow->addWidget(m_urlField, 1);
    addressRow->addWidget(m_settingsButton);

    m_downloadButton = new DownloadButton;
    m_contentList = new ContentList;
    // The last row can scroll clear of the floating button.
    m_contentList->view()->setBottomMargin(FloatingDownloadButton::diameter + 2 * floatingMargin);

    columnLayout->addSpacing(gap);
    columnLayout->addLayout(addressRow);
    columnLayout->addSpacing(gap);
    columnLayout->addWidget(m_downloadButton, 0, Qt::AlignHCenter);
    columnLayout->addSpacing(gap);
    columnLayout->addWidget(m_contentList, 1);

    auto *body = new MainWinForm(ExtendPadding::paddingHV(column), this);
    auto *pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(body);

    // Over the list, above everything else of the page.
    m_floatingButton = new FloatingDownloadButton(this);
    m_floatingButton->hide();

    setTabOrder(m_urlField, m_settingsButton);
    setTabOrder(m_settingsButton, m_downloadButton);
    setTabOrder(m_downloadButton, m_contentList->view());
    setTabOrder(m_contentList->view(), m_floatingButton);

    // Anywhere in the window: Ctrl+L takes the keys to the address, all of
    // it selected to be typed over; Ctrl+Q closes the window. On macOS Qt
    // reads Ctrl here as Command.
    auto *toAddress = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    toAddress->setContext(Qt::WindowShortcut);
    connect(toAddress, &QShortcut::activated, this, &HomePage::focusAddress);
    auto *quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    quit->setContext(Qt::WindowShortcut);
    connect(quit, &QShortcut::activated, this, [this] { window()->close(); });

    connect(m_urlField, &QLineEdit::returnPressed, this, &HomePage::pressDownload);
    connect(m_settingsButton, &QAbstractButton::clicked, this, &HomePage::showSettingsDialog);
    connect(m_downloadButton, &QAbstractButton::clicked, this, &HomePage::pressDownload);
    connect(m_floatingButton, &QAbstractButton::clicked, this, &HomePage::pressFloatingDownload);
    connect(m_state, &HomePageState::rebuildRequested, this, &HomePage::rebuild);
    connect(m_state, &HomePageState::downloadCompleted, this, &HomePage::showCompletion);
    connect(m_state, &HomePageState::captureEnded, this, &HomePage::showCaptureEnd);

    rebuild();
}

void HomePage::rebuild()
{
    const QWidget *frame = window();
    m_downloadButton->setFixedWidth(qRound(frame->width() * downloadWidthShare));
    m_downloadButton->setBusy(m_state->isLoading());

    const ContentMap &map = m_state->contentMap.value();
    std::vector<ContentMap::Entry> snapshot(map.begin(), map.end());
    const bool empty = snapshot.empty();
    m_contentList->showEntries(std::move(snapshot), m_state->isLoading());

    m_floatingButton->setBusy(m_state->isDownloading());
    m_floatingButton->setVisible(!empty);
    placeFloatingButton();
}

void HomePage::placeFloatingButton()
{
    const int size = FloatingDownloadButton::diameter;
    m_floatingButton->move(width() - floatingMargin - size, height() - floatingMargin - size);
    m_floatingButton->raise();
}

void HomePage::pressDownload()
{
    if (m_state->isLoading()) return;
    if (!m_state->urlValidator(m_state->urlController.toStdString())) {
        // Not waited for: the state applies what comes of the capture, and
        // the page shows it as the state asks.
        m_state->getContent();
    } else {
        Toaster::showStaticModal(this);
    }
}

void HomePage::pressFloatingDownload()
{
    if (m_state->isDownloading()) return;
    // The busy flag stands for the run until it ends; its end comes as
    // downloadCompleted.
    m_state->downloadContent();
}

void HomePage::focusAddress()
{
    // The headers dialog keeps the keys while it is open.
    if (m_dialog) return;
    m_urlField->setFocus(Qt::ShortcutFocusReason);
    m_urlField->selectAll();
}

void HomePage::showCompletion()
{
    // Only while the page is still part of a shown window.
    if (isVisible()) Toaster::showSuccessModal(this);
}

void HomePage::showCaptureEnd(const CaptureResult &result)
{
    // A failed capture must not look like a page without assets, nor one
    // whose page could not be saved like a saved one.
    if (result.failure && isVisible()) Toaster::showStaticModal(this, QString::fromStdString(*result.failure));
}

void HomePage::showSettingsDialog()
{
    if (m_dialog) return;
    QWidget *frame = window();
    auto *body = new HeadersText(m_state->headersController, [this] {
        m_state->saveHeaders();
        if (m_dialog) m_dialog->dismiss();
    });
    body->setFixedWidth(qMin(qRound(frame->width() * dialogWidthShare), dialogMaxWidth));
    m_dialog = new ModalOverlay(body, frame);
    connect(body, &HeadersText::closeRequested, m_dialog, &ModalOverlay::dismiss);
    m_dialog->open();
}

void HomePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

void HomePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The Download button follows the window's width, which may change
    // without this page changing size.
    QWidget *frame = window();
    if (frame != this && frame != m_watchedWindow) {
        if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
        frame->installEventFilter(this);
        m_watchedWindow = frame;
    }
    rebuild();
}

bool HomePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize) rebuild();
    return QWidget::eventFilter(watched, event);
}
