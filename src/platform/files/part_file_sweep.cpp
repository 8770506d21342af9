#include "platform/files/part_file_sweep.h"

#include <new>

#include "platform/files/part_file.h"

void PartFileSweep::enter(const std::string &relative, const FolderHandle &folder)
{
    try {
        if (!m_cleared.insert(relative).second) return;
    } catch (const std::bad_alloc &) {
        // Not noted: cleared again next time, which costs only the time.
    }
    PartFile::removeAbandoned(folder);
}
