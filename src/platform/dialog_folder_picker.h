#pragma once

#include <QPointer>

#include "platform/toolkit/folder_picker.h"

class QWidget;

// The platform's folder dialog, opened without blocking the event loop.
class DialogFolderPicker : public FolderPicker {
public:
    explicit DialogFolderPicker(QWidget *parent = nullptr);

    QCoro::Task<std::optional<std::string>> pickFolder() override;

private:
    QPointer<QWidget> m_parent;
};
