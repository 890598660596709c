// One rule for installs, restores and recovery alike: no file is written, put back or deleted through a
// link that leads out of the game folder (or out of the backups).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/path_list.h"
#include "install/transaction/backup_store.h"

namespace morvane {

// Where `path` really lies: links followed and "." and ".." applied as far as it exists, the rest as
// written; the path itself when the system cannot tell.
std::filesystem::path real_location(const std::filesystem::path& path);

// A folder on the way to a path that lies elsewhere once links are followed.
struct OutsideLink {
    std::filesystem::path linked_folder; // the first such folder below the root
    std::filesystem::path leads_to;      // where it really lies
};

// Answers, for relative paths below one root, whether the folder each lies in leads out of the root
// through a link (a symbolic link or a junction), once per folder. A link at the path itself is fine:
// installs, restores and recovery replace or delete a link, never what it points to.
class OutsideLinkFinder {
public:
    explicit OutsideLinkFinder(const std::filesystem::path& root);

    // None when the folder of `rel_path` (UTF-8 text) stays inside the root.
    std::optional<OutsideLink> find(std::string_view rel_path);
    // None when the folder at `rel_folder` below the root (empty for the root) stays inside the root.
    std::optional<OutsideLink> find_folder(const std::filesystem::path& rel_folder);

private:
    std::filesystem::path root_;
    std::filesystem::path resolved_root_;
    std::unordered_map<std::string, bool> inside_; // by folder
};

// "The {operation} would write through a link out of the game folder: {linked folder} leads to {where}."
std::string write_through_link_sentence(std::string_view operation, const OutsideLink& link);

// The first of `folders` (below the game folder, outermost first) that leads out of it through a link.
std::optional<OutsideLink> find_folder_leading_out(const std::filesystem::path& game_root,
                                                   const std::vector<std::filesystem::path>& folders);

// Throws UserError(write_through_link_sentence(operation, ...)) when a folder of the key's store
// (store_folders) leads out of the game folder through a link: what the operation writes to the store,
// and the lock beside it, would land there, and what it reads there is no restore point of this folder.
void refuse_store_through_outside_links(const BackupStore& store, std::string_view operation);

// Throws UserError("The restore manifest lists a path outside the game folder: {path}") for the first
// relative path whose folder, once links are followed, lies outside `game_root`, or whose backup folder
// lies outside `latest_dir`.
void refuse_paths_through_outside_links(const std::filesystem::path& game_root, const std::filesystem::path& latest_dir,
                                        const PathList& rel_paths);

} // namespace morvane
