// Which VR runtime loader DLL an install leaves active in the game root and which it parks in Backup.
#pragma once

#include <filesystem>
#include <string>

namespace morvane {

struct RuntimeLayout {
    std::string active_runtime;   // stays in the game root
    std::string inactive_runtime; // parked in the game's Backup folder
    std::string runtime_note;     // the sentence the manifest and the activity log carry
};

// Decides from the DLLs in the game root and in its Backup folder (never from the package). Creates
// the Backup folder when it is missing, whatever the decision.
RuntimeLayout choose_runtime_layout(const std::filesystem::path& game_root);

} // namespace morvane
