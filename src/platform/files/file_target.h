#pragma once

#include <memory>
#include <string>

#include "platform/files/folder_handle.h"

// Where a file goes: a name in a folder already open, so that the file is
// made relative to the folder itself and no later change of a path on the
// way can send it elsewhere. The path stands for the file in messages.
struct FileTarget {
    std::shared_ptr<const FolderHandle> folder;
    std::string name; // one name, without separators
    std::string path; // UTF-8, "/"-separated

    // The file at the path, its folder opened now by the folder's path
    // (links on the way followed). Fails with std::runtime_error when the
    // folder cannot be opened.
    static FileTarget at(const std::string &path);

    // No target: nothing is to be written.
    bool empty() const { return !folder; }
};
