// The one rule for every relative path the updater writes below a game folder or records: archive entry
// names are cleaned into such paths (or refused), and a manifest or journal listing another is refused,
// so what an install writes is always what a restore and recovery accept.
#pragma once

#include <string_view>

namespace morvane {

// False for a path that is absolute or rooted, carries a drive or UNC prefix, has a ".." component
// (with "/" and "\" both taken as separators, on every platform, and ".." with trailing dots or spaces
// too, as Windows reads it), holds a control character (NUL included) or names the game folder itself
// (empty, or "." components only).
bool is_inside_game_folder(std::string_view relative_path);

} // namespace morvane
