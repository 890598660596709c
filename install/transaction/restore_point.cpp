#include "install/transaction/restore_point.h"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "core/errors.h"
#include "core/fs/entry_status.h"
#include "core/paths.h"
#include "core/text.h"

namespace morvane {

namespace {

// JSON's false-like values: false, null, zero, an empty text, an empty array or object.
bool is_false_like(const Json& value)
{
    if (value.is_null()) {
        return true;
    }
    if (value.is_boolean()) {
        return !value.get<bool>();
    }
    if (value.is_number()) {
        return value.get<double>() == 0.0;
    }
    if (value.is_string()) {
        return value.get_ref<const std::string&>().empty();
    }
    if (value.is_array() || value.is_object()) {
        return value.empty();
    }
    return false;
}

// A component Windows would read as the parent folder: "..", and ".." with trailing dots or spaces.
bool names_parent(std::string_view component)
{
    const auto last = component.find_last_not_of(". ");
    const auto dots = component.find("..");
    return last == std::string_view::npos && dots != std::string_view::npos;
}

// The file list of the manifest member, or none when it is present but not an array of texts.
std::optional<PathList> file_list(const Json& manifest, const char* member)
{
    PathList texts;
    const auto found = manifest.find(member);
    if (found == manifest.end()) {
        return texts;
    }
    if (!found->is_array()) {
        return std::nullopt;
    }
    for (const auto& item : *found) {
        if (!item.is_string()) {
            return std::nullopt;
        }
        texts.push_back(item.get_ref<const std::string&>());
    }
    return texts;
}

bool is_control_character(char c)
{
    return static_cast<unsigned char>(c) < 0x20 || c == '\x7F';
}

} // namespace

bool is_inside_game_folder(std::string_view relative_path)
{
    // A NUL ends the name the file system sees, so "a.dll\0x" would act on "a.dll"; other control
    // characters have no place in a file name of a game folder.
    if (std::any_of(relative_path.begin(), relative_path.end(), is_control_character)) {
        return false;
    }
    if (relative_path.starts_with('/') || relative_path.starts_with('\\')) {
        return false;
    }
    const bool has_drive =
        relative_path.size() >= 2 && relative_path[1] == ':' &&
        ((relative_path[0] >= 'A' && relative_path[0] <= 'Z') || (relative_path[0] >= 'a' && relative_path[0] <= 'z'));
    if (has_drive) {
        return false;
    }
    // A path without a named component ("", ".", "./.") names the game folder itself, never a file in it.
    bool names_something = false;
    while (!relative_path.empty()) {
        const auto end = relative_path.find_first_of("/\\");
        const auto component = relative_path.substr(0, end);
        if (names_parent(component)) {
            return false;
        }
        names_something = names_something || (!component.empty() && component != ".");
        relative_path = end == std::string_view::npos ? std::string_view{} : relative_path.substr(end + 1);
    }
    return names_something;
}

bool offers_restore_point(const Json& manifest)
{
    if (!manifest.is_object() || manifest.empty()) {
        return false;
    }
    const auto available = manifest.find("restore_available");
    return available == manifest.end() || !is_false_like(*available);
}

bool has_active_restore_point(const BackupStore& store)
{
    const auto manifest = load_json_file(store.manifest_path);
    return manifest && offers_restore_point(*manifest);
}

RestorePoint open_restore_point(const BackupStore& store, const RestoreSentences& sentences)
{
    std::error_code error;
    if (target_type(store.manifest_path, error) == EntryType::missing) {
        throw UserError(std::string(sentences.no_manifest));
    }
    auto manifest = load_json_file(store.manifest_path);
    if (!manifest || !manifest->is_object() || manifest->empty()) {
        throw UserError(std::string(sentences.unreadable_manifest));
    }
    if (!offers_restore_point(*manifest)) {
        throw UserError(std::string(sentences.no_active_restore_point));
    }

    auto overwritten = file_list(*manifest, "overwritten_files");
    auto added = file_list(*manifest, "new_files");
    auto removed = file_list(*manifest, "removed_files");
    if (!overwritten || !added || !removed) {
        throw UserError(std::string(sentences.unreadable_manifest));
    }
    for (const auto* texts : {&*overwritten, &*added, &*removed}) {
        for (const auto text : *texts) {
            if (!is_inside_game_folder(text)) {
                throw UserError(std::string(OUTSIDE_PATH_SENTENCE) + escape_control_characters(text));
            }
        }
    }
    RestorePoint point{std::move(*manifest), std::move(*overwritten), std::move(*added), std::move(*removed)};

    if (!is_folder(store.latest_dir, error)) {
        throw UserError(std::string(sentences.no_backup_folder));
    }
    return point;
}

} // namespace morvane
