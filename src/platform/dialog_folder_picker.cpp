#include "platform/dialog_folder_picker.h"

#include <QFileDialog>
#include <QFileInfo>

#include <qcoro/qcorosignal.h>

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
    dialog->open();
    const std::optional<int> result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    // Whatever the answer, the keys go back to the window the dialog was
    // over: some window managers (openbox) leave no window active once the
    // dialog is gone, and Tab then reaches nothing until the window is
    // minimized and restored.
    if (m_parent && m_parent->window()->isVisible()) {
        QWidget *window = m_parent->window();
        window->raise();
        window->activateWindow();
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
