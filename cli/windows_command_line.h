// The one command-line text Windows passes to a program, built from its arguments so that the program's
// C runtime reads back exactly those arguments.
#pragma once

#include <string>
#include <vector>

namespace morvane {

// Each argument quoted when it is empty or holds a space, tab or quote; backslashes are doubled only
// where they come before a quote, as the runtime's reading rules require.
std::string windows_command_line(const std::vector<std::string>& arguments);

} // namespace morvane
