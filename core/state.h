// The persisted state record and its file in the working directory.
#pragma once

#include <filesystem>

#include "core/catalogue.h"
#include "core/json_file.h"

namespace morvane {

// Makes the record usable in place: a non-object becomes {}, and "assets" and "installed_assets"
// become empty objects when missing or not objects. Returns the same record.
Json& normalize_state(Json& state);

// Reads the state file; any failure gives the empty, normalised record.
Json load_state(const std::filesystem::path& file = STATE_FILE);

// Normalises the record and writes it to the state file; throws what writing throws.
void save_state(Json& state, const std::filesystem::path& file = STATE_FILE);

} // namespace morvane
