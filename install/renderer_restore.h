// Putting the renderer's previous dinput8.dll back from its restore point.
#pragma once

#include <filesystem>

#include "core/json/json_document.h"

namespace morvane {

// Copies back what "latest" of the RE9-Fennick key holds, deletes an installed "FNAFWPlugin.dll" that
// had no backup, marks the manifest used and clears the restore point away. Returns the manifest as
// last written. Throws UserError with one of the renderer restore's sentences before any game file is
// touched, or the file-system error of a failing copy.
Json restore_fennick_install(const std::filesystem::path& game_root);

} // namespace morvane
