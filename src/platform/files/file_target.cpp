/*
 * Splits a path at its last separator and opens the folder part at once: "img/logo.png" gives the
 * open folder "img" and the name "logo.png".
 */
#include "platform/files/file_target.h"

#include <QtGlobal>

FileTarget FileTarget::at(const std::string &path)
{
#ifdef Q_OS_WIN
    const size_t separator = path.find_last_of("/\\");
#else
    const size_t separator = path.rfind('/');
#endif
    FileTarget target;
    target.path = path;
    if (separator == std::string::npos) {
        // A bare name lies in the current folder.
        target.folder = FolderHandle::open(".");
        target.name = path;
    } else {
        // "/a.png" lies in the root folder, whose path the separator itself is.
        target.folder = FolderHandle::open(separator == 0 ? path.substr(0, 1) : path.substr(0, separator));
        target.name = path.substr(separator + 1);
    }
    return target;
}
