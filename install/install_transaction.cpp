#include "install/install_transaction.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "core/errors.h"
#include "core/paths.h"
#include "install/staging.h"

namespace morvane {

namespace {

std::string message_of(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "Unknown error.";
    }
}

bool same_content(const fs::path& left, const fs::path& right)
{
    std::error_code error;
    if (!fs::is_regular_file(left, error) || !fs::is_regular_file(right, error) ||
        fs::file_size(left, error) != fs::file_size(right, error) || error) {
        return false;
    }
    std::ifstream left_in(left, std::ios::binary);
    std::ifstream right_in(right, std::ios::binary);
    std::array<char, 64 * 1024> left_buffer{};
    std::array<char, 64 * 1024> right_buffer{};
    while (left_in && right_in) {
        left_in.read(left_buffer.data(), left_buffer.size());
        right_in.read(right_buffer.data(), right_buffer.size());
        if (left_in.gcount() != right_in.gcount() ||
            !std::equal(left_buffer.begin(), left_buffer.begin() + left_in.gcount(), right_buffer.begin())) {
            return false;
        }
    }
    return left_in.eof() && right_in.eof();
}

} // namespace

InstallTransaction::InstallTransaction(fs::path game_root, BackupStore store)
    : game_root_(std::move(game_root)), store_(std::move(store)), backups_dir_(store_.staging_dir)
{
}

void InstallTransaction::begin()
{
    std::error_code error;
    if (!fs::is_empty(store_.staging_dir, error) && !error) {
        // Backups that an install could not put back, or that an interrupted one left: never overwritten.
        throw UserError("An earlier install could not be undone completely and its backups are still in " +
                        path_to_utf8(store_.staging_dir) +
                        ". Put those files back into the game folder, then delete that folder.");
    }
    // A commit cut short between its two renames left the restore point under the retired name.
    if (!fs::exists(store_.latest_dir, error) && fs::is_directory(store_.retired_dir, error)) {
        fs::rename(store_.retired_dir, store_.latest_dir);
    }
    remove_tree_ignoring_errors(store_.retired_dir);
    ensure_clean_dir(store_.staging_dir);
}

void InstallTransaction::back_up(const fs::path& rel_path)
{
    copy_file_with_dirs(game_root_ / rel_path, store_.staging_dir / rel_path);
    backed_up_.insert(rel_path);
}

void InstallTransaction::install_file(const fs::path& src_file, const fs::path& rel_path)
{
    if (std::find(touched_.begin(), touched_.end(), rel_path) == touched_.end()) {
        touched_.push_back(rel_path);
    }
    fs::path folder;
    for (const auto& component : rel_path.parent_path()) {
        folder /= component;
        std::error_code error;
        if (!fs::exists(game_root_ / folder, error) &&
            std::find(created_dirs_.begin(), created_dirs_.end(), folder) == created_dirs_.end()) {
            created_dirs_.push_back(folder);
        }
    }
    copy_file_with_dirs(src_file, game_root_ / rel_path);
}

void InstallTransaction::remove_file(const fs::path& rel_path)
{
    std::error_code error;
    if (fs::remove(game_root_ / rel_path, error)) {
        removed_.push_back(rel_path);
    }
}

void InstallTransaction::commit(const Json& manifest)
{
    std::error_code error;
    const bool had_latest = fs::exists(store_.latest_dir, error);
    if (had_latest) {
        fs::rename(store_.latest_dir, store_.retired_dir);
    }
    try {
        fs::rename(store_.staging_dir, store_.latest_dir);
    } catch (...) {
        if (had_latest) {
            fs::rename(store_.retired_dir, store_.latest_dir, error);
        }
        throw;
    }
    backups_dir_ = store_.latest_dir;
    try {
        save_json_file(store_.manifest_path, manifest);
    } catch (...) {
        // The old manifest is still in place: give it its backups back.
        fs::rename(store_.latest_dir, store_.staging_dir, error);
        if (!error) {
            backups_dir_ = store_.staging_dir;
            if (had_latest) {
                fs::rename(store_.retired_dir, store_.latest_dir, error);
            }
        }
        throw;
    }
    remove_tree_ignoring_errors(store_.retired_dir);
}

void InstallTransaction::roll_back(std::exception_ptr failure)
{
    std::vector<fs::path> not_put_back;
    const auto put_back = [&](const fs::path& rel_path) {
        const auto backup = backups_dir_ / rel_path;
        const auto target = game_root_ / rel_path;
        try {
            copy_file_with_dirs(backup, target);
        } catch (const std::exception&) {
            // A file that never changed, such as the locked one that stopped the install, needs nothing.
            if (!same_content(backup, target)) {
                not_put_back.push_back(rel_path);
            }
        }
    };
    for (const auto& rel_path : touched_) {
        if (backed_up_.contains(rel_path)) {
            put_back(rel_path);
        }
    }
    for (const auto& rel_path : removed_) {
        put_back(rel_path);
    }

    if (!not_put_back.empty()) {
        std::string message = message_of(failure) +
                              "\nThe install could not be undone completely. These files could not be put back "
                              "from their backups:";
        for (const auto& rel_path : not_put_back) {
            message +=
                "\n" + path_to_utf8(game_root_ / rel_path) + " (backup: " + path_to_utf8(backups_dir_ / rel_path) + ")";
        }
        throw std::runtime_error(message);
    }

    std::error_code error;
    for (const auto& rel_path : touched_) {
        if (!backed_up_.contains(rel_path) && fs::is_regular_file(game_root_ / rel_path, error)) {
            fs::remove(game_root_ / rel_path, error);
        }
    }
    for (auto folder = created_dirs_.rbegin(); folder != created_dirs_.rend(); ++folder) {
        fs::remove(game_root_ / *folder, error); // only an empty folder goes
    }
    if (backups_dir_ == store_.staging_dir) {
        remove_tree_ignoring_errors(store_.staging_dir);
    }
    std::rethrow_exception(failure);
}

} // namespace morvane
