/*
 * File moves shared by the transactions. put_copy writes through a hidden temporary beside the
 * target and then renames it over the target. stage_file prefers a hard link to a copy, and
 * move_over falls back to put_copy when a rename would cross devices. Each change is counted
 * through count_change_step.
 */
#include "install/transaction/transaction_files.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>

#include "core/fs/file_operations.h"
#include "core/fs/folders.h"
#include "core/fs/system_path.h"
#include "core/paths.h"
#include "install/staging/staging.h"
#include "install/transaction/change_steps.h"

namespace morvane {

fs::path temporary_beside(const fs::path& target)
{
    auto name = target.filename();
    name += ".morvane-new";
    // For "dir/data.pak" the temporary is "dir/.data.pak.morvane-new". The "." is joined to the
    // name, so the temporary lies in the target's own folder.
    return target.parent_path() / (fs::path(".") += name);
}

void stage_file(const fs::path& source, const fs::path& staged)
{
    safe_makedirs(staged.parent_path());
    count_change_step();
    // A hard link avoids copying the data. When linking fails, for example across volumes, the
    // file is copied instead.
    if (!try_hard_link(source, staged)) {
        copy_file_with_dirs(source, staged);
    }
}

void put_copy(const fs::path& source, const fs::path& target)
{
    const auto temporary = temporary_beside(target);
    // A temporary left by an earlier run is cleared first, so staging starts on a free name.
    remove_temporary_beside(target);
    stage_file(source, temporary);
    count_change_step();
    rename_replacing(temporary, target);
    // Renaming one name of a file over another name of the same file leaves both in place.
    remove_temporary_beside(target);
}

void move_over(const fs::path& staged, const fs::path& target)
{
    count_change_step();
    try {
        rename_replacing(staged, target);
    } catch (const fs::filesystem_error& error) {
        // Only a cross-device error falls back to copying; any other failure is rethrown with the
        // staged file left where it was.
        if (error.code() != std::errc::cross_device_link) {
            throw;
        }
        put_copy(staged, target);
    }
}

void remove_temporary_beside(const fs::path& target)
{
    const auto temporary = temporary_beside(target);
    if (exists_no_follow(temporary)) {
        count_change_step();
        std::error_code error;
        remove_entry(temporary, error);
    }
}

bool exists_no_follow(const fs::path& path)
{
    std::error_code error;
    return entry_exists(path, error);
}

bool same_content(const fs::path& left, const fs::path& right)
{
    std::error_code error;
    // Comparing sizes first rejects most differing files without reading them. error is checked
    // too, because a failed size read could make the two sizes look equal.
    if (!is_file(left, error) || !is_file(right, error) || file_size_of(left, error) != file_size_of(right, error) ||
        error) {
        return false;
    }
    std::ifstream left_in(system_path(left), std::ios::binary);
    std::ifstream right_in(system_path(right), std::ios::binary);
    std::array<char, 64 * 1024> left_buffer{};
    std::array<char, 64 * 1024> right_buffer{};
    while (left_in && right_in) {
        left_in.read(left_buffer.data(), left_buffer.size());
        right_in.read(right_buffer.data(), right_buffer.size());
        // A differing read count means one file ended early. Otherwise the chunks are compared
        // byte for byte up to what was read.
        if (left_in.gcount() != right_in.gcount() ||
            !std::equal(left_buffer.begin(), left_buffer.begin() + left_in.gcount(), right_buffer.begin())) {
            return false;
        }
    }
    // Both streams must have reached end of file, so a read error on either one returns false.
    return left_in.eof() && right_in.eof();
}

} // namespace morvane
