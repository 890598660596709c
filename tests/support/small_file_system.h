// File systems a test shapes without privileges: a child process enters a user and mount namespace of
// its own, where it may mount a size-limited tmpfs (a full disk), pin a file in place (one that cannot
// be deleted) or make a folder read-only (which holds for root too), and runs the test's code there.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace morvane::testing {

// Runs `body` in a child process with mounts of its own and returns the text `body` returned there.
// Returns nothing when this system cannot give a process its own mounts (user namespaces switched off);
// a child that dies or fails to set up gives a text beginning with "<".
std::optional<std::string> run_with_private_mounts(const std::function<std::string()>& body);

// Runs `body` as run_with_private_mounts does, with a tmpfs of `size_bytes` mounted at `mount_point` (an
// existing, empty folder). The mount exists only inside the child.
std::optional<std::string> run_on_small_file_system(const std::filesystem::path& mount_point, std::size_t size_bytes,
                                                    const std::function<std::string()>& body);

// Inside run_with_private_mounts: mounts the file at `path` over itself, so that until the child ends
// it can be read and written but not deleted or renamed over. False when the mount fails.
bool bind_over_itself(const std::filesystem::path& path);

// Inside run_with_private_mounts: mounts the folder at `path` over itself, read-only, so that until the
// child ends nothing can be created, changed or removed below it. False when the mount fails.
bool mount_read_only(const std::filesystem::path& path);

} // namespace morvane::testing
