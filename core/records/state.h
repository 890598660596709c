// The persisted state record and its file in the working directory.
#pragma once

#include <filesystem>

#include "core/catalogue.h"
#include "core/json/json_document.h"

namespace morvane {

// Makes the record usable in place: a non-object becomes {}, and "assets" and "installed_assets"
// become empty objects when missing or not objects. Returns the same record.
Json& normalize_state(Json& state);

// The record read from the state file, and whether a file was there that could not be used (unreadable,
// not UTF-8, a byte-order mark, not JSON, not an object). A missing file, or a folder in its place, is
// not damaged.
struct LoadedState {
    Json state;
    bool damaged = false;
};
LoadedState read_state_file(const std::filesystem::path& file = STATE_FILE);

// Reads the state file; any failure gives the empty, normalised record.
Json load_state(const std::filesystem::path& file = STATE_FILE);

// Where a damaged state file is kept: beside it, its name followed by ".bad".
std::filesystem::path damaged_state_copy_path(const std::filesystem::path& file);

// Copies the state file's bytes to damaged_state_copy_path, replacing an older copy only with a complete
// one. When the bytes cannot be read or the copy cannot be written, throws UserError "The state file
// {file} could not be read and could not be kept as {copy} ({reason}), so it was not overwritten."
void keep_damaged_state_file(const std::filesystem::path& file = STATE_FILE);

// Normalises the record and writes it to the state file; throws what writing throws. A state file that
// cannot be used is first kept with keep_damaged_state_file, and is never written over when that fails.
void save_state(Json& state, const std::filesystem::path& file = STATE_FILE);

} // namespace morvane
