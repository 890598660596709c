/*
 * Gives each test a freshly created folder under the system temporary directory, removed with
 * everything in it when the TempDir goes. Free helpers read and write whole files and snapshot a
 * tree into a map from relative path to content, so tests can compare whole folders. Paths go
 * through system_path, and parents are created through safe_makedirs.
 */
#include "tests/support/temp_dir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "core/fs/folders.h"
#include "core/fs/system_path.h"

namespace morvane::testing {

namespace {

fs::path unique_temp_path()
{
    std::random_device device;
    std::mt19937_64 generator(device());
    for (int attempt = 0; attempt < 100; ++attempt) {
        // create_directory returns false when the name is already taken, so a collision just draws
        // another random number; after 100 collisions the constructor throws.
        auto candidate = fs::temp_directory_path() / ("morvane-test-" + std::to_string(generator()));
        if (fs::create_directory(candidate)) {
            return candidate;
        }
    }
    throw std::runtime_error("could not create a temporary test folder");
}

} // namespace

TempDir::TempDir() : path_(unique_temp_path()) {}

TempDir::~TempDir()
{
    // Every error is swallowed so the destructor cannot throw.
    std::error_code ignored;
    // Tests may leave read-only files behind; make them writable so the tree can go.
    for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        // Adds owner read, write and execute to every entry, folders included, so read-only
        // folders can be emptied.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    remove_tree_ignoring_errors(path_);
}

fs::path TempDir::write_file(const fs::path& relative, std::string_view content) const
{
    auto target = path_ / relative;
    // Qualified to reach the free function, which the member's name would otherwise hide.
    testing::write_file(target, content);
    return target;
}

fs::path TempDir::make_dir(const fs::path& relative) const
{
    auto target = path_ / relative;
    safe_makedirs(target);
    return target;
}

std::string read_file(const fs::path& path)
{
    std::ifstream in(system_path(path), std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void write_file(const fs::path& path, std::string_view content)
{
    if (path.has_parent_path()) {
        // Parents are created first, so a test can write a deep path in one call.
        safe_makedirs(path.parent_path());
    }
    // trunc replaces any earlier content of the file.
    std::ofstream out(system_path(path), std::ios::binary | std::ios::trunc);
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

namespace {

void snapshot_below(const fs::path& root, const fs::path& relative, std::map<std::string, std::string>& tree)
{
    std::error_code error;
    for (const auto& entry : list_folder(root / relative, error)) {
        const auto entry_relative = relative / entry.name;
        const auto path = root / entry_relative;
        // Keys use '/' on every platform, e.g. "a/b.txt", so expected maps compare equal
        // everywhere.
        auto& content = tree[entry_relative.generic_string()];
        if (entry.type == EntryType::link) {
            // Links are recorded by their target and not followed, so a link to a folder is never
            // walked.
            content = "<link to " + fs::read_symlink(path).generic_string() + ">";
        } else if (entry.type == EntryType::folder) {
            content = "<dir>";
            snapshot_below(root, entry_relative, tree);
        } else {
            content = read_file(path);
        }
    }
    if (error) {
        // A listing error throws, so an unreadable folder is never taken for an empty one.
        throw fs::filesystem_error("cannot list", root / relative, error);
    }
}

} // namespace

std::map<std::string, std::string> snapshot_tree(const fs::path& root)
{
    std::map<std::string, std::string> tree;
    std::error_code error;
    // A missing root gives an empty map rather than an error.
    if (entry_exists(root, error)) {
        snapshot_below(root, fs::path(), tree);
    }
    return tree;
}

bool symbolic_links_supported()
{
    const TempDir dir;
    std::error_code error;
    // Tries a link in a scratch folder that the TempDir removes on return; any error from the
    // attempt means links are not supported.
    fs::create_directory_symlink(dir.make_dir("target"), dir / "link", error);
    return !error;
}

} // namespace morvane::testing
