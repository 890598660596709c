// What the install tests share: a game folder, a host for the release assets, and a private
// temporary-files directory so each test can see that the install's scratch folder is gone.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "releases/fennick_release.h"
#include "releases/nightly_release.h"
#include "tests/support/asset_host.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_builder.h"

namespace morvane::testing {

class InstallTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Serves the archive at "/{name}" and returns its asset record, without a digest.
    AssetInfo serve_asset(const std::string& name, const std::vector<ZipEntry>& entries);
    // The lower-case hexadecimal SHA-256 of the archive served as `name`.
    std::string served_sha256(const std::string& name) const;
    // A nightly release whose two assets are served with these entries.
    NightlyRelease nightly_release(const std::vector<ZipEntry>& morvane_entries,
                                   const std::vector<ZipEntry>& vr_entries);
    // A renderer release whose asset is served with these entries.
    FennickRelease fennick_release(const std::vector<ZipEntry>& entries);

    // Writes files below the game folder: relative generic path to content.
    void write_game_files(const std::map<std::string, std::string>& files) const;
    std::string game_file(const std::string& rel_path) const;
    // The game folder without its Backup folder.
    std::map<std::string, std::string> game_snapshot_without_backup() const;
    // Whether the temporary-files directory is empty again (no scratch folder left behind).
    bool temp_files_empty() const;
    const fs::path& temp_files_dir() const { return temp_files_; }
    // Makes `folder` the temporary-files directory of the test (a crash test's child takes its test's).
    void use_temp_files_dir(const fs::path& folder);

    TempDir workspace_;
    fs::path game_root_;
    AssetHost host_;

private:
    std::map<std::string, std::string> served_archives_;
    fs::path temp_files_;
    std::optional<std::string> saved_temp_files_variable_;
};

// The text a relative path has in a manifest: the generic path with the platform separator.
std::string native(const std::string& generic_path);

// The message of the exception `action` throws, or "<no error>".
template <typename Action> std::string error_text(Action&& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "<no error>";
}

} // namespace morvane::testing
