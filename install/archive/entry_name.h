// The relative path an archive entry's stored name is written to, by the rules of the Windows game
// folders the packages are for, on every platform. Pure text work, so every build can check it.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace morvane {

// Thrown for a stored name that no cleaning makes a path the updater may write: its text is the reason,
// "its name holds a NUL character" or "its name holds a control character".
class RefusedEntryName : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Empty when nothing is left of the name. "/" and "\" separate components; a drive letter, a UNC
// prefix and leading separators are dropped; each of : < > | " ? * becomes "_"; trailing dots and
// spaces are stripped; empty components (and so "." and "..") are dropped; a component that Windows
// would open as a device (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1-COM9, LPT1-LPT9, in any letter case,
// with or without an extension) gets a leading "_". A name that is not empty once cleaned passes
// is_inside_game_folder, the rule restores and recovery check every recorded path by; one holding a
// control character (0x00-0x1F, 0x7F) would not, and throws RefusedEntryName.
std::filesystem::path clean_archive_entry_name(std::string_view stored_name);

} // namespace morvane
