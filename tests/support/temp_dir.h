// A temporary folder for one test, removed with everything in it when the test ends.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace morvane::testing {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& relative) const { return path_ / relative; }

    // Writes a file below the folder, creating its parent folders; returns its path.
    fs::path write_file(const fs::path& relative, std::string_view content) const;
    // Creates a folder below the folder with its parents; returns its path.
    fs::path make_dir(const fs::path& relative) const;

private:
    fs::path path_;
};

std::string read_file(const fs::path& path);
void write_file(const fs::path& path, std::string_view content);

// Every file and folder below `root`, by generic relative path: files map to their content, folders
// to "<dir>", links (never followed, dangling ones included) to "<link to {target}>". Two snapshots
// compare equal when the trees are byte-for-byte the same.
std::map<std::string, std::string> snapshot_tree(const fs::path& root);

// Whether this process may make symbolic links: Windows grants it only with a privilege or in developer
// mode, and wine makes none. Tests of links are skipped where they cannot be made.
bool symbolic_links_supported();

} // namespace morvane::testing
