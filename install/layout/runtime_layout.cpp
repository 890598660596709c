/*
 * Decides which runtime DLL stays active in the game root and which one is parked in the Backup
 * folder, using only the files found in those two places. A DLL that is alone in the root wins.
 * When both are in the root or neither is, a DLL found alone in Backup counts as parked and the
 * other becomes active. Every remaining case falls back to OpenVR, and the note records which rule
 * decided.
 */
#include "install/layout/runtime_layout.h"

#include <system_error>

#include "core/catalogue.h"
#include "core/fs/entry_status.h"
#include "install/staging/staging.h"

namespace morvane {

namespace {

// The first entry of RUNTIME_DLLS is used as the OpenVR name and the second as the OpenXR name.
const std::string OPENVR(RUNTIME_DLLS[0]);
const std::string OPENXR(RUNTIME_DLLS[1]);

bool holds_file(const fs::path& folder, const std::string& name)
{
    std::error_code error;
    return is_file(folder / name, error);
}

RuntimeLayout openvr_active(std::string note)
{
    return {OPENVR, OPENXR, std::move(note)};
}

RuntimeLayout openxr_active(std::string note)
{
    return {OPENXR, OPENVR, std::move(note)};
}

} // namespace

RuntimeLayout choose_runtime_layout(const fs::path& game_root)
{
    const bool root_openvr = holds_file(game_root, OPENVR);
    const bool root_openxr = holds_file(game_root, OPENXR);
    // This runs before any decision is made, so the Backup folder is created even when the root
    // alone settles the answer.
    const auto backup_dir = ensure_game_backup_dir(game_root);
    const bool backup_openvr = holds_file(backup_dir, OPENVR);
    const bool backup_openxr = holds_file(backup_dir, OPENXR);
    const bool only_openxr_parked = backup_openxr && !backup_openvr;
    const bool only_openvr_parked = backup_openvr && !backup_openxr;

    if (root_openvr && !root_openxr) {
        return openvr_active("Detected OpenVR in game root.");
    }
    if (root_openxr && !root_openvr) {
        return openxr_active("Detected OpenXR in game root.");
    }
    // For example, with both DLLs in the root and only OpenXR in Backup, OpenVR stays active and
    // OpenXR is the one to park.
    if (root_openvr) { // both in the root
        if (only_openxr_parked) {
            return openvr_active("Both runtime DLLs were in the game root. Kept OpenVR active because OpenXR was "
                                 "already in Backup.");
        }
        if (only_openvr_parked) {
            return openxr_active("Both runtime DLLs were in the game root. Kept OpenXR active because OpenVR was "
                                 "already in Backup.");
        }
        return openvr_active("Both runtime DLLs were in the game root. Defaulted to OpenVR as the active runtime.");
    }
    if (only_openxr_parked) {
        return openvr_active("No runtime DLL was in the game root. Inferred OpenVR as active from the Backup folder.");
    }
    if (only_openvr_parked) {
        return openxr_active("No runtime DLL was in the game root. Inferred OpenXR as active from the Backup folder.");
    }
    return openvr_active("Could not infer the active runtime cleanly. Defaulted to OpenVR.");
}

} // namespace morvane
