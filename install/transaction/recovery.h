// Undoing or completing the installs and restores that a process left unfinished in a game folder, and
// removing what killed runs left in its backup store.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace morvane {

// Under the game folder's lock (waiting for it, with `on_wait` called first when it has to), recovers
// every key folder below Backup/Morvane-Updater: an interrupted install is undone, or completed when it
// had passed its commit point; an interrupted restore is completed; work folders and temporary files of
// killed runs are removed, and so is a kept package without its record (a complete one stays). Returns
// one sentence per operation undone or completed, such as "The interrupted install into RE2 was undone.";
// nothing when there was nothing to do. Creates nothing in a folder without a backup store. A key whose
// store leads out of the game folder through a link (at any of its folders, store_folders) is left as it
// is, and the lock is not taken through such a link; an unfinished operation there throws UserError, as an
// untrusted journal does. Throws when an operation cannot be recovered (a file that cannot be put back);
// it is then tried again next time.
std::vector<std::string> recover_game_folder(const std::filesystem::path& game_root,
                                             const std::function<void()>& on_wait = {});

// Whether a game folder holds anything recovery would act on. Cheap; reads only.
bool needs_recovery(const std::filesystem::path& game_root);

} // namespace morvane
