#include "platform/dialog_folder_picker.h"

#include <algorithm>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace {

// Centres the dialog over the window it asks for, frame and all, within
// the work area of the window's screen, shrinking it to that area where it
// is larger. Left to itself the dialog is placed from a size it no longer
// has by the time it shows, at the window's top edge.
void centreOver(QWidget *dialog, const QWidget *window)
{
    QScreen *screen = window->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QSize frame = dialog->frameGeometry().size() - dialog->size();
    if (!available.isEmpty())
        dialog->resize((dialog->size() + frame).boundedTo(available.size()).expandedTo(dialog->minimumSize() + frame)
                       - frame);
    const QSize size = dialog->size() + frame;
    QRect placed = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, window->frameGeometry());
    if (!available.isEmpty()) {
        placed.moveLeft(std::max(available.left(), std::min(placed.left(), available.right() + 1 - size.width())));
        placed.moveTop(std::max(available.top(), std::min(placed.top(), available.bottom() + 1 - size.height())));
    }
    // move() places the frame.
    if (placed.topLeft() != dialog->frameGeometry().topLeft()) dialog->move(placed.topLeft());
}

// Makes the window active again with the keys on the control that had them.
void giveKeysBack(QWidget *window, QWidget *focused)
{
    if (!window->isVisible()) return;
    // A popup of the dialog's (its completion list) left open holds the
    // keys, and no window can take them while it is there.
    for (int open = 0; open < 8; ++open) {
        QWidget *popup = QApplication::activePopupWidget();
        if (!popup || window->isAncestorOf(popup)) break;
        popup->close();
    }
    window->raise();
    window->activateWindow();
    if (focused && focused->window() == window && focused->isVisible()) focused->setFocus(Qt::ActiveWindowFocusReason);
}

} // namespace

DialogFolderPicker::DialogFolderPicker(QWidget *parent)
    : m_parent(parent)
{
}

QCoro::Task<std::optional<std::string>> DialogFolderPicker::pickFolder()
{
    // Not deleted on close: the answer reaches this coroutine through a
    // queued call to the dialog, which a deleted dialog would never deliver.
    QPointer<QFileDialog> dialog = new QFileDialog(m_parent);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    QWidget *window = m_parent ? m_parent->window() : nullptr;
    QPointer<QWidget> focused = QApplication::focusWidget();
    if (window && window->isVisible()) {
        dialog->ensurePolished();
        if (QLayout *layout = dialog->layout()) layout->activate();
        centreOver(dialog, window);
        dialog->open();
        // Once shown its frame is known, where the window system tells it.
        centreOver(dialog, window);
    } else {
        dialog->open();
    }
    const std::optional<int> result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    // Whatever the answer, the keys go back to the window the dialog was
    // over and to the control that had them: some window managers (openbox)
    // leave no window active once the dialog is gone, and Tab then reaches
    // nothing until the window is minimized and restored. An answer given
    // from the dialog's completion list comes while that list is still
    // open; once closed, what the window system does about it may reach the
    // window later: the keys are given back once more from the event loop.
    if (m_parent) {
        QPointer<QWidget> over = m_parent->window();
        giveKeysBack(over, focused);
        QTimer::singleShot(0, over, [over, focused] {
            if (over) giveKeysBack(over, focused);
        });
    }
    if (!dialog) co_return std::nullopt;

    // Exactly one existing folder, or nothing: a typed entry that the dialog
    // splits into several names (quoted pieces) can hand back "/" or a file.
    std::optional<std::string> chosen;
    const QStringList selected = dialog->selectedFiles();
    if (result.value_or(QDialog::Rejected) == QDialog::Accepted && selected.size() == 1
        && QFileInfo(selected.constFirst()).isDir())
        chosen = selected.constFirst().toStdString();
    dialog->deleteLater();
    co_return chosen;
}
