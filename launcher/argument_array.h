// The form exec and posix_spawn take argument and environment lists in.
#pragma once

#include <string>
#include <vector>

namespace morvane {

// Pointers to the texts, followed by a null pointer; valid while `texts` stays unchanged.
std::vector<char*> argument_array(const std::vector<std::string>& texts);

} // namespace morvane
