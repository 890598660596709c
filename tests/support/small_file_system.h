// A real, tiny file system for tests of a full disk, made without privileges: a child process enters a
// user and mount namespace of its own, mounts a size-limited tmpfs and runs the test's code there.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace morvane::testing {

// Runs `body` in a child process with a tmpfs of `size_bytes` mounted at `mount_point` (an existing,
// empty folder) and returns the text `body` returned there. The mount exists only inside the child.
// Returns nothing when this system cannot make such a file system (user namespaces switched off); a
// child that dies or fails to mount gives a text beginning with "<".
std::optional<std::string> run_on_small_file_system(const std::filesystem::path& mount_point, std::size_t size_bytes,
                                                    const std::function<std::string()>& body);

} // namespace morvane::testing
