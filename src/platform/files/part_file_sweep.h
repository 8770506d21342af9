#pragma once

#include <string>
#include <unordered_set>

#include "platform/files/folder_handle.h"

// Clears the folders a download run writes into of the part files that
// earlier writers, ended midway, left behind (PartFile::removeAbandoned):
// each folder once per run, when its first asset enters it, so that a run
// of many assets in one folder lists that folder once.
//     PartFileSweep sweep;
//     sweep.enter("img", *imagesFolder); // cleared
//     sweep.enter("img", *imagesFolder); // already cleared: nothing done
class PartFileSweep {
public:
    // Clears `folder` unless this sweep already has: `relative` names it
    // below the chosen folder, in one spelling for one folder (as
    // TargetPath::normalized gives it). Fails with nothing.
    void enter(const std::string &relative, const FolderHandle &folder);

private:
    std::unordered_set<std::string> m_cleared;
};
