// What a second window started in the same working folder tells the player.
#pragma once

#include <filesystem>

#include <QString>

#include "commands/working_folder_claim.h"

namespace morvane {

QString already_running_message(const std::filesystem::path& folder);

} // namespace morvane
