#include "platform/files/folder_walk.h"

#include <stdexcept>
#include <utility>

#include "platform/files/target_path.h"

FolderWalk::FolderWalk(std::shared_ptr<const FolderHandle> root)
    : m_root(std::move(root))
    , m_deepest(m_root)
{
}

std::shared_ptr<const FolderHandle> FolderWalk::enter(std::string_view relative)
{
    if (!TargetPath::staysInside(relative)) {
        throw std::runtime_error("The folder \"" + m_root->path() + "/" + std::string(relative)
                                 + "\" lies outside the chosen folder");
    }
    m_deepest = m_root;
    m_names.clear();
    m_made.clear();
    const std::string normal = TargetPath::normalized(relative);
    if (normal.empty()) return m_root;
    const std::vector<std::string_view> names = TargetPath::segments(normal);
    // Folders that are all there already are opened in one go, none made.
    if (std::shared_ptr<const FolderHandle> folder = m_root->openExisting(names)) {
        m_deepest = std::move(folder);
        return m_deepest;
    }
    for (const std::string_view name : names) {
        FolderHandle::Child child = m_deepest->openOrMake(name);
        m_names.emplace_back(name);
        m_made.push_back(child.made);
        m_deepest = std::move(child.folder);
    }
    return m_deepest;
}

void FolderWalk::removeMadeIfEmpty()
{
    try {
        while (!m_names.empty() && m_made.back()) {
            // Up by "..", not by a handle kept for each level: a deep path
            // does not hold a descriptor per folder.
            std::shared_ptr<const FolderHandle> parent = m_names.size() == 1 ? m_root : m_deepest->parent();
            if (!parent->removeIfEmpty(m_names.back(), *m_deepest)) break;
            m_names.pop_back();
            m_made.pop_back();
            m_deepest = std::move(parent);
        }
    } catch (const std::exception &) {
        // A folder left is no failure of its own.
    }
}
