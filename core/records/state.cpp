/*
 * Reads, normalises and saves the state record, and keeps an unusable state file beside itself
 * before anything is written over it. read_state_file loads the JSON and, when that gives no
 * object, looks at the entry's type to decide whether the file counts as damaged; load_state keeps
 * only the record. save_state normalises first, then reads the file on disk again, so a damaged
 * one is copied to its ".bad" path before save_json_file replaces it. A failed copy throws
 * UserError, so the save never happens.
 */
#include "core/records/state.h"

#include <system_error>

#include "core/errors.h"
#include "core/fs/atomic_file.h"
#include "core/fs/entry_status.h"
#include "core/fs/file_read.h"
#include "core/paths.h"

namespace morvane {

namespace fs = std::filesystem;

Json& normalize_state(Json& state)
{
    if (!state.is_object()) {
        state = Json::object();
    }
    for (const char* member : {"assets", "installed_assets"}) {
        if (!state.contains(member) || !state[member].is_object()) {
            state[member] = Json::object();
        }
    }
    return state;
}

LoadedState read_state_file(const fs::path& file)
{
    LoadedState loaded{Json::object(), false};
    if (auto document = load_json_file(file); document && document->is_object()) {
        loaded.state = std::move(*document);
    } else {
        // Something there that cannot even be looked at counts as damaged too, so it is never overwritten;
        // a folder in the file's place holds no bytes to keep, and saving reports it in the way.
        std::error_code error;
        const auto type = target_type(file, error);
        // A missing entry or a folder gives false; a regular file holding "[1]" or bytes that
        // cannot be read gives true, and so does an error while finding the type.
        loaded.damaged = error || (type != EntryType::missing && type != EntryType::folder);
    }
    normalize_state(loaded.state);
    return loaded;
}

Json load_state(const fs::path& file)
{
    return read_state_file(file).state;
}

fs::path damaged_state_copy_path(const fs::path& file)
{
    auto copy = file;
    copy += ".bad";
    return copy;
}

void keep_damaged_state_file(const fs::path& file)
{
    const auto copy = damaged_state_copy_path(file);
    const auto refuse = [&](const std::string& reason) {
        throw UserError("The state file " + path_to_utf8(file) + " could not be read and could not be kept as " +
                        path_to_utf8(copy) + " (" + reason + "), so it was not overwritten.");
    };
    const auto bytes = read_regular_file(file);
    if (!bytes) {
        refuse("its bytes could not be read");
    }
    try {
        replace_file_atomically(copy, *bytes);
    } catch (const fs::filesystem_error& error) {
        refuse(error.code().message());
    }
}

void save_state(Json& state, const fs::path& file)
{
    normalize_state(state);
    // The file is judged as it is on disk at save time, not by how the record was loaded.
    if (read_state_file(file).damaged) {
        keep_damaged_state_file(file);
    }
    save_json_file(file, state);
}

} // namespace morvane
