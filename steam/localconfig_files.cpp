#include "steam/localconfig_files.h"

#include <algorithm>
#include <system_error>

#include "core/errors.h"
#include "core/fs/atomic_file.h"
#include "core/fs/entry_status.h"
#include "core/fs/file_operations.h"
#include "core/fs/file_read.h"
#include "core/fs/folders.h"
#include "core/json/json_document.h"
#include "core/paths.h"
#include "steam/localconfig_vdf.h"
#include "steam/steam_scan.h"

namespace morvane {

namespace fs = std::filesystem;

namespace {

// The Steam folders whose users are looked at.
std::vector<fs::path> steam_roots(const SteamEnvironment& environment)
{
    if (environment.registry) {
        const auto root = get_steam_path(environment);
        return root ? std::vector<fs::path>{*root} : std::vector<fs::path>{};
    }
    std::vector<fs::path> roots;
    for (const fs::path& root : environment.fallback_roots) {
        std::error_code error;
        // ~/.steam/steam is a link to another of the folders: resolved, the two are one.
        const fs::path resolved = resolved_path(root, error);
        if (!error && is_folder(resolved, error) && std::find(roots.begin(), roots.end(), resolved) == roots.end()) {
            roots.push_back(resolved);
        }
    }
    return roots;
}

bool is_user_id(const std::string& name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

fs::path with_suffix(const fs::path& file, std::string_view suffix)
{
    return file.parent_path() / path_from_utf8(path_to_utf8(file.filename()) + std::string(suffix));
}

// The records of the file's changes, by app id. A missing or damaged record counts as none: taking the
// words out then keeps the %command% and the entries that came with them, which Steam reads the same way.
Json load_records(const fs::path& file)
{
    Json records = load_json_file(file, Json::object());
    return records.is_object() ? records : Json::object();
}

LaunchOptionRecord record_of(const Json& records, std::string_view appid)
{
    const auto found = records.find(std::string(appid));
    if (found == records.end() || !found->is_object()) {
        return {};
    }
    LaunchOptionRecord record;
    const Json added = found->value("command_added", Json());
    const Json created = found->value("created", Json());
    record.command_added = added.is_boolean() && added.get<bool>();
    record.created = created.is_string() ? created.get<std::string>() : std::string();
    return record;
}

} // namespace

std::vector<UserLocalconfig> find_localconfig_files(const SteamEnvironment& environment)
{
    std::vector<UserLocalconfig> files;
    for (const fs::path& root : steam_roots(environment)) {
        std::error_code error;
        std::vector<FolderEntry> users = list_folder(root / "userdata", error);
        std::sort(users.begin(), users.end(),
                  [](const FolderEntry& a, const FolderEntry& b) { return a.name.native() < b.name.native(); });
        for (const FolderEntry& user : users) {
            const std::string id = path_to_utf8(user.name);
            const fs::path file = root / "userdata" / user.name / "config" / "localconfig.vdf";
            if (is_user_id(id) && is_file(file, error)) {
                files.push_back({id, file});
            }
        }
    }
    return files;
}

bool change_localconfig_file(const fs::path& file, std::string_view appid, std::string_view game_key,
                             const std::optional<std::string>& words)
{
    const std::optional<std::string> text = read_regular_file(file);
    if (!text) {
        throw UserError("it could not be read");
    }
    const fs::path record_file = with_suffix(file, LOCALCONFIG_RECORD_SUFFIX);
    Json records = load_records(record_file);
    const LocalconfigChange change =
        words ? add_launch_option_words(*text, appid, *words, game_key, record_of(records, appid))
              : remove_launch_option_words(*text, appid, game_key, record_of(records, appid));
    if (!change.changed) {
        return false;
    }
    replace_file_atomically(with_suffix(file, LOCALCONFIG_BACKUP_SUFFIX), *text);
    // A record is only read where the words stand, and made afresh when they are put in where they were
    // not: so it is written before words go in and after they come out, and a process that dies between
    // the two writes leaves nothing that misleads the next change.
    if (words) {
        records[std::string(appid)] =
            Json{{"command_added", change.record.command_added}, {"created", change.record.created}};
        save_json_file(record_file, records);
        replace_file_atomically(file, change.text);
    } else {
        replace_file_atomically(file, change.text);
        // The words are out; a record left behind is only ever read where they stand again, and made
        // afresh when they are put in, so failing to drop it changes nothing.
        if (records.erase(std::string(appid)) > 0) {
            try {
                if (records.empty()) {
                    std::error_code ignored;
                    remove_entry(record_file, ignored);
                } else {
                    save_json_file(record_file, records);
                }
            } catch (const std::exception&) {
            }
        }
    }
    return true;
}

} // namespace morvane
