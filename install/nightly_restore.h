// Undoing the most recent nightly install into a game folder from its restore point.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/json/json_document.h"

namespace morvane {

// Copies back every replaced and removed file, deletes the files the install added and the folders that
// left empty, marks the manifest used and clears the restore point away. Returns the manifest as last
// written. Holds the game folder's lock throughout and first recovers what an interrupted run left.
// Throws UserError with one of the restore's sentences before any game file is touched, or the
// file-system error of a failing copy; the restore is then completed by the next recovery.
Json restore_previous_install(std::string_view game_key, const std::filesystem::path& game_root);

} // namespace morvane
