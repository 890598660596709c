/*
 * Makes a randomly named folder under a parent and removes its whole tree in the destructor,
 * giving each install call a private scratch area.
 */
#include "install/staging/scratch_dir.h"

#include <random>
#include <string>
#include <system_error>

#include "core/fs/folders.h"
#include "core/fs/process_folders.h"
#include "install/staging/staging.h"

namespace morvane {

namespace {

fs::path create_unique_folder(const fs::path& parent)
{
    std::random_device seed;
    std::mt19937_64 generator(seed());
    // A name that cannot be created is retried with a new random number; after 100 failures the
    // parent is reported with file_exists.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = parent / ("morvane-install-" + std::to_string(generator()));
        if (create_folder(candidate)) {
            return candidate;
        }
    }
    throw fs::filesystem_error("cannot create a scratch folder", parent, std::make_error_code(std::errc::file_exists));
}

} // namespace

ScratchDir::ScratchDir() : ScratchDir(system_temporary_folder()) {}

ScratchDir::ScratchDir(const fs::path& parent) : path_(create_unique_folder(parent)) {}

ScratchDir::~ScratchDir()
{
    // Removal errors are ignored, since a destructor must not throw.
    remove_tree_ignoring_errors(path_);
}

} // namespace morvane
