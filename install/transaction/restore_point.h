// Opening a key's restore point for a restore, and retiring it afterwards.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "core/json/json_document.h"
#include "core/path_list.h"
#include "install/transaction/backup_store.h"

namespace morvane {

// The sentence, followed by the path, for a manifest path that would lead outside the game folder.
inline constexpr std::string_view OUTSIDE_PATH_SENTENCE = "The restore manifest lists a path outside the game folder: ";

// The sentences a restore fails with, in the order their conditions are tested.
struct RestoreSentences {
    std::string_view no_manifest;
    std::string_view unreadable_manifest;
    std::string_view no_active_restore_point;
    std::string_view no_backup_folder;
};

struct RestorePoint {
    Json manifest;
    PathList overwritten_files;
    PathList new_files;
    PathList removed_files;
};

// True for a manifest that still offers its restore point: a non-empty JSON object whose
// "restore_available" is missing or not false-like (false, null, zero, an empty text, array or object).
bool offers_restore_point(const Json& manifest);
// Whether the key's manifest can be read and offers its restore point; never throws.
bool has_active_restore_point(const BackupStore& store);

// Reads the key's manifest and checks, in this order: it exists; it is a non-empty JSON object whose
// file lists are arrays of texts; it is active (a missing "restore_available" counts as active); every
// listed path stays inside the game folder (is_inside_game_folder); "latest" is a folder. Throws UserError with the
// matching sentence, or "The restore manifest lists a path outside the game folder: {path}" (control characters of the
// path shown as \u00XX). Touches nothing.
RestorePoint open_restore_point(const BackupStore& store, const RestoreSentences& sentences);

} // namespace morvane
