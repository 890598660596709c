/*
 * Each install test gets its own game folder and its own temporary-files folder, and can build
 * releases whose archives the test host serves. SetUp saves the system's temporary-files variable
 * and then points it at the workspace folder. TearDown puts the saved value back, or removes the
 * variable when there was none. use_temp_files_dir can move the variable again during a test.
 * serve_asset keeps a copy of every archive it serves, so served_sha256 can hash exactly the bytes
 * the host hands out; serving a name again replaces both copies.
 */
#include "tests/install/install_fixture.h"

#include <cstdlib>
#include <optional>

#include "core/paths.h"
#include "releases/sha256.h"

namespace morvane::testing {

namespace {

// The variable the system's temporary-files folder is taken from first (GetTempPathW on Windows).
#ifdef _WIN32
constexpr const char* TEMP_FILES_VARIABLE = "TMP";
#else
constexpr const char* TEMP_FILES_VARIABLE = "TMPDIR";
#endif

// With no value the variable is removed rather than set to an empty string, so a run that started
// without it ends without it.
void set_temp_files_variable(const std::optional<std::string>& value)
{
#ifdef _WIN32
    // An empty value removes the variable.
    ::_putenv_s(TEMP_FILES_VARIABLE, value.value_or("").c_str());
#else
    if (value) {
        ::setenv(TEMP_FILES_VARIABLE, value->c_str(), 1);
    } else {
        ::unsetenv(TEMP_FILES_VARIABLE);
    }
#endif
}

} // namespace

void InstallTest::SetUp()
{
    game_root_ = workspace_.make_dir("game");
    temp_files_ = workspace_.make_dir("tmp");
    // Left unset when the variable was absent, so TearDown removes it instead of writing an empty
    // value.
    if (const char* saved = std::getenv(TEMP_FILES_VARIABLE)) {
        saved_temp_files_variable_ = saved;
    }
    set_temp_files_variable(temp_files_.string());
}

void InstallTest::TearDown()
{
    set_temp_files_variable(saved_temp_files_variable_);
}

AssetInfo InstallTest::serve_asset(const std::string& name, const std::vector<ZipEntry>& entries)
{
    auto bytes = build_zip(entries);
    AssetInfo asset;
    asset.name = name;
    // The size is read here because the bytes are moved into the host a few lines below.
    asset.size = bytes.size();
    asset.updated_at = "2024-05-01T10:00:00Z";
    asset.download_url = host_.url("/" + name);
    // A copy stays here after the original is moved to the host, because served_sha256 needs the
    // served bytes later.
    served_archives_[name] = bytes;
    host_.serve_bytes("/" + name, std::move(bytes));
    return asset;
}

std::string InstallTest::served_sha256(const std::string& name) const
{
    // The bytes are written into the workspace first so the file-based hash can read them; at()
    // throws for a name that was never served.
    const auto file = workspace_.write_file("served/" + name, served_archives_.at(name));
    return sha256_file_hex(file);
}

NightlyRelease InstallTest::nightly_release(const std::vector<ZipEntry>& morvane_entries,
                                            const std::vector<ZipEntry>& vr_entries)
{
    NightlyRelease release;
    release.release_name = "Nightly 812";
    release.tag_name = "nightly-812";
    release.published_at = "2024-05-01T10:00:00Z";
    release.html_url = host_.url("/release");
    release.assets["Morvane.zip"] = serve_asset("Morvane.zip", morvane_entries);
    release.assets["VR.zip"] = serve_asset("VR.zip", vr_entries);
    return release;
}

FennickRelease InstallTest::fennick_release(const std::vector<ZipEntry>& entries)
{
    FennickRelease release;
    release.release_name = "RE9 AFW 1.2";
    release.tag_name = "re9-afw-1.2";
    release.published_at = "2024-06-01T09:00:00Z";
    release.html_url = host_.url("/fennick");
    release.asset = serve_asset("RE9_AFW_1.2.zip", entries);
    return release;
}

void InstallTest::write_game_files(const std::map<std::string, std::string>& files) const
{
    for (const auto& [rel_path, content] : files) {
        write_file(game_root_ / rel_path, content);
    }
}

std::string InstallTest::game_file(const std::string& rel_path) const
{
    return read_file(game_root_ / rel_path);
}

std::map<std::string, std::string> InstallTest::game_snapshot_without_backup() const
{
    auto tree = snapshot_tree(game_root_);
    // Every entry whose relative path begins with "Backup" is dropped, which includes the Backup
    // folder itself and anything else whose name starts with those letters.
    std::erase_if(tree, [](const auto& item) { return item.first.starts_with("Backup"); });
    return tree;
}

void InstallTest::use_temp_files_dir(const fs::path& folder)
{
    temp_files_ = folder;
    // The variable is exported again, so code run after this call uses the new folder; TearDown
    // still restores the value saved in SetUp.
    set_temp_files_variable(temp_files_.string());
}

bool InstallTest::temp_files_empty() const
{
    return fs::is_empty(temp_files_);
}

std::string native(const std::string& generic_path)
{
    // For example, "bin/x.dll" becomes "bin\x.dll" on Windows and stays as it is elsewhere.
    return path_to_utf8(fs::path(generic_path).make_preferred());
}

} // namespace morvane::testing
