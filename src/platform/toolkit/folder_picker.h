#pragma once

#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

// Asks for a destination folder.
class FolderPicker {
public:
    virtual ~FolderPicker();

    // The chosen folder's path, or nothing when the user cancels.
    virtual QCoro::Task<std::optional<std::string>> pickFolder() = 0;
};
