/*
 * Guards paths against links that lead out of a root. real_location resolves a path, and
 * OutsideLinkFinder caches per folder whether that folder resolves inside the resolved root. The
 * two refuse_ functions turn the first outside folder into a UserError. Store folders are checked
 * against the game root alone, while manifest paths are checked against both the game root and
 * "latest".
 */
#include "install/transaction/link_guard.h"

#include <string>
#include <system_error>

#include "core/errors.h"
#include "core/fs/entry_status.h"
#include "core/paths.h"
#include "install/transaction/restore_point.h"

namespace morvane {

fs::path real_location(const fs::path& path)
{
    std::error_code error;
    auto resolved = resolved_path(path, error);
    // When resolution fails, the path as written is compared instead, so an unresolvable folder is
    // judged by its written location.
    return error ? path : resolved;
}

OutsideLinkFinder::OutsideLinkFinder(const fs::path& root) : root_(root), resolved_root_(real_location(root)) {}

std::optional<OutsideLink> OutsideLinkFinder::find(std::string_view rel_path)
{
    return find_folder(path_from_utf8(rel_path).parent_path());
}

std::optional<OutsideLink> OutsideLinkFinder::find_folder(const fs::path& rel_folder)
{
    const auto folder = rel_folder.empty() ? root_ : root_ / rel_folder;
    // try_emplace computes the answer only the first time a folder is asked; later paths in the
    // same folder reuse the cached flag.
    const auto [known, added] = inside_.try_emplace(path_to_utf8(folder), false);
    if (added) {
        known->second = is_within(resolved_root_, real_location(folder));
    }
    if (known->second) {
        return std::nullopt;
    }
    // Rare: the first folder on the way that leads out, to name it.
    auto way = root_;
    for (const auto& component : rel_folder) {
        way /= component;
        if (auto leads_to = real_location(way); !is_within(resolved_root_, leads_to)) {
            return OutsideLink{way, std::move(leads_to)};
        }
    }
    return OutsideLink{folder, real_location(folder)};
}

std::string write_through_link_sentence(std::string_view operation, const OutsideLink& link)
{
    return "The " + std::string(operation) +
           " would write through a link out of the game folder: " + path_to_utf8(link.linked_folder) + " leads to " +
           path_to_utf8(link.leads_to) + ".";
}

std::optional<OutsideLink> find_folder_leading_out(const fs::path& game_root, const std::vector<fs::path>& folders)
{
    OutsideLinkFinder finder(game_root);
    for (const auto& folder : folders) {
        // The folders are made relative to the game root because the finder joins them to that
        // root for its cache and its walk.
        if (auto link = finder.find_folder(folder.lexically_relative(game_root))) {
            return link;
        }
    }
    return std::nullopt;
}

void refuse_store_through_outside_links(const BackupStore& store, std::string_view operation)
{
    if (const auto link = find_folder_leading_out(store.game_root, store_folders(store))) {
        throw UserError(write_through_link_sentence(operation, *link));
    }
}

void refuse_paths_through_outside_links(const fs::path& game_root, const fs::path& latest_dir,
                                        const PathList& rel_paths)
{
    OutsideLinkFinder game(game_root);
    OutsideLinkFinder backups(latest_dir);
    for (const auto text : rel_paths) {
        // A path also counts as outside when its folder inside "latest" leads out, since putting
        // it back reads from there.
        if (game.find(text) || backups.find(text)) {
            throw UserError(std::string(OUTSIDE_PATH_SENTENCE) + std::string(text));
        }
    }
}

} // namespace morvane
