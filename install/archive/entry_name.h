// The relative path an archive entry's stored name is written to, by the rules of the Windows game
// folders the packages are for, on every platform. Pure text work, so every build can check it.
#pragma once

#include <filesystem>
#include <string_view>

namespace morvane {

// Empty when nothing is left of the name. "/" and "\" separate components; a drive letter, a UNC
// prefix and leading separators are dropped; each of : < > | " ? * becomes "_"; trailing dots and
// spaces are stripped; empty components (and so "." and "..") are dropped; a component that Windows
// would open as a device (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, in any letter case, with or
// without an extension) gets a leading "_".
std::filesystem::path clean_archive_entry_name(std::string_view stored_name);

} // namespace morvane
