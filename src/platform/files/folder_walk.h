#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/folder_handle.h"

// The folders of a relative path below a root folder, opened one at a time
// from the root's handle and made where missing, never through a link. It
// remembers which folders it made, so that an asset that fails can take back
// the ones it left empty:
//     FolderWalk walk(root);
//     try {
//         const auto folder = walk.enter("img/icons/");
//         ... write into folder ...
//     } catch (const std::exception &) {
//         walk.removeMadeIfEmpty();
//     }
// Holds two folders open at most, whatever the depth.
class FolderWalk {
public:
    explicit FolderWalk(std::shared_ptr<const FolderHandle> root);

    // Opens the folder the relative path names, "." and ".." resolved by
    // their names ("a/../b/" is "b"), making each missing folder on the way.
    // "/" separates, and "\" too on Windows; empty segments name the same
    // folder. Fails with std::runtime_error for a path that leads above the
    // root, a link on the way, or a folder that cannot be made or opened;
    // what was made before stays known.
    std::shared_ptr<const FolderHandle> enter(std::string_view relative);

    // Removes the folders this walk made, deepest first, as long as each is
    // still empty; stops at the first that holds anything or that the walk
    // found rather than made. Never the root. Fails with nothing.
    void removeMadeIfEmpty();

private:
    std::shared_ptr<const FolderHandle> m_root;
    std::shared_ptr<const FolderHandle> m_deepest; // the last folder entered
    std::vector<std::string> m_names;              // from the root to m_deepest
    std::vector<bool> m_made;
};
