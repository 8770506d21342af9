#include "platform/dialog_folder_picker.h"

#include <QFileDialog>

#include <qcoro/qcorosignal.h>

DialogFolderPicker::DialogFolderPicker(QWidget *parent)
    : m_parent(parent)
{
}

QCoro::Task<std::optional<std::string>> DialogFolderPicker::pickFolder()
{
    QPointer<QFileDialog> dialog = new QFileDialog(m_parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->open();
    const std::optional<int> result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (!dialog || result.value_or(QDialog::Rejected) != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        co_return std::nullopt;
    }
    co_return dialog->selectedFiles().constFirst().toStdString();
}
