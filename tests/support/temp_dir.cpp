#include "tests/support/temp_dir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace morvane::testing {

namespace {

fs::path unique_temp_path()
{
    std::random_device device;
    std::mt19937_64 generator(device());
    for (int attempt = 0; attempt < 100; ++attempt) {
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
    std::error_code ignored;
    // Tests may leave read-only files behind; make them writable so the tree can go.
    for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
}

fs::path TempDir::write_file(const fs::path& relative, std::string_view content) const
{
    auto target = path_ / relative;
    testing::write_file(target, content);
    return target;
}

fs::path TempDir::make_dir(const fs::path& relative) const
{
    auto target = path_ / relative;
    fs::create_directories(target);
    return target;
}

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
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
        fs::create_directories(path.parent_path());
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::map<std::string, std::string> snapshot_tree(const fs::path& root)
{
    std::map<std::string, std::string> tree;
    if (!fs::exists(root)) {
        return tree;
    }
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        auto relative = entry.path().lexically_relative(root).generic_string();
        if (entry.is_symlink()) {
            tree[relative] = "<link to " + fs::read_symlink(entry.path()).generic_string() + ">";
        } else {
            tree[relative] = entry.is_directory() ? "<dir>" : read_file(entry.path());
        }
    }
    return tree;
}

bool symbolic_links_supported()
{
    const TempDir dir;
    std::error_code error;
    fs::create_directory_symlink(dir.make_dir("target"), dir / "link", error);
    return !error;
}

} // namespace morvane::testing
