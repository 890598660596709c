#include "install/transaction/link_guard.h"

#include <string>
#include <system_error>
#include <unordered_map>

#include "core/errors.h"
#include "core/paths.h"
#include "install/transaction/restore_point.h"

namespace morvane {

namespace {

// Answers "does this folder, with its links followed, lie within the root?" once per folder.
class FolderCheck {
public:
    explicit FolderCheck(const fs::path& root) : root_(root), resolved_root_(resolve(root)) {}

    bool inside(const fs::path& rel_path)
    {
        const auto folder = (root_ / rel_path).parent_path();
        const auto [known, added] = answers_.try_emplace(path_to_utf8(folder), false);
        if (added) {
            known->second = is_within(resolved_root_, resolve(folder));
        }
        return known->second;
    }

private:
    static fs::path resolve(const fs::path& path)
    {
        std::error_code error;
        auto resolved = fs::weakly_canonical(path, error);
        return error ? path : resolved;
    }

    fs::path root_;
    fs::path resolved_root_;
    std::unordered_map<std::string, bool> answers_;
};

} // namespace

void refuse_paths_through_outside_links(const fs::path& game_root, const fs::path& latest_dir,
                                        const PathList& rel_paths)
{
    FolderCheck game(game_root);
    FolderCheck backups(latest_dir);
    for (const auto text : rel_paths) {
        const auto rel_path = path_from_utf8(text);
        if (!game.inside(rel_path) || !backups.inside(rel_path)) {
            throw UserError(std::string(OUTSIDE_PATH_SENTENCE) + std::string(text));
        }
    }
}

} // namespace morvane
