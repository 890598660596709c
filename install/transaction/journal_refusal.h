// What the player reads when recovery cannot trust, or cannot find, the record of an interrupted
// operation: the game folder then stays stopped, and the sentence says what to do about it.
#pragma once

#include <string>
#include <string_view>

#include "install/transaction/backup_store.h"

namespace morvane {

// `problem` (one sentence, with its full stop), then that nothing was changed and the game folder's
// installs and restores stay stopped, then where the key's backups are and what may safely be done with
// them: the staged backups of an interrupted install may be copied back by hand and only then deleted;
// without staged backups, deleting the record is safe.
std::string stopped_folder_sentence(const BackupStore& store, std::string_view problem);

} // namespace morvane
