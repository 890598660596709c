/*
 * Reads a key's manifest and checks it into a RestorePoint. offers_restore_point decides from
 * "restore_available" through is_false_like, and file_list pulls each path list out.
 * open_restore_point runs its checks in a fixed order so each failure maps to one of the caller's
 * RestoreSentences.
 */
#include "install/transaction/restore_point.h"

#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "core/errors.h"
#include "core/fs/entry_status.h"
#include "core/paths.h"
#include "core/relative_path_rule.h"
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
        // Any numeric form counts: 0, 0.0 and -0.0 all compare equal to 0.0 and are false-like.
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

// The file list of the manifest member, or none when it is present but not an array of texts.
std::optional<PathList> file_list(const Json& manifest, const char* member)
{
    PathList texts;
    const auto found = manifest.find(member);
    if (found == manifest.end()) {
        // A missing member gives an empty list rather than an error, so a manifest without
        // "removed_files" still opens.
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

} // namespace

bool offers_restore_point(const Json& manifest)
{
    // A non-object and an empty object both offer nothing, so has_active_restore_point is false
    // for them too.
    if (!manifest.is_object() || manifest.empty()) {
        return false;
    }
    const auto available = manifest.find("restore_available");
    // Only a present, false-like flag retires the point. For example, "restore_available": 0 or ""
    // is retired, while "restore_available": "no" still offers it.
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
    // A missing manifest is told apart from an unreadable one by checking the entry first.
    // load_json_file then covers a file that exists but cannot be parsed.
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
    // Every listed path is checked before anything is returned. The offending text is escaped so
    // that control characters show in the message.
    for (const auto* texts : {&*overwritten, &*added, &*removed}) {
        for (const auto text : *texts) {
            if (!is_inside_game_folder(text)) {
                throw UserError(std::string(OUTSIDE_PATH_SENTENCE) + escape_control_characters(text));
            }
        }
    }
    RestorePoint point{std::move(*manifest), std::move(*overwritten), std::move(*added), std::move(*removed)};

    // The "latest" check comes last, after the manifest is fully validated, so a manifest with bad
    // lists is reported before a missing backup folder.
    if (!is_folder(store.latest_dir, error)) {
        throw UserError(std::string(sentences.no_backup_folder));
    }
    return point;
}

} // namespace morvane
