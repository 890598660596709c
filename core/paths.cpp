/*
 * Normalises paths as text. A path is first made absolute against the working directory; then the
 * part below its root is split at the separator and rebuilt by join_normalized_segments. Windows
 * roots come from split_windows_root. normalize_path picks the platform's rules and converts
 * through UTF-8 texts, and is_within compares lexically normalised components.
 */
#include "core/paths.h"

#include <cctype>
#include <system_error>
#include <vector>

namespace morvane {

namespace {

// Each separator starts a new part, so "a\\\\b" gives "a", "", "b". Because the loop runs while
// start <= size, a trailing separator gives a final empty part, and an empty text gives one empty
// part.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = text.find(separator, start);
        const auto stop = end == std::string_view::npos ? text.size() : end;
        parts.push_back(text.substr(start, stop - start));
        start = stop + 1;
    }
    return parts;
}

// Applies ".", ".." and empty segments to the part of a path below its root.
std::string join_normalized_segments(std::string_view below_root, char separator)
{
    std::vector<std::string_view> kept;
    for (auto segment : split(below_root, separator)) {
        if (segment.empty() || segment == ".") {
            continue;
        }
        if (segment == "..") {
            // A ".." with nothing before it is dropped, so it never climbs above the root: "..\\a"
            // below a root gives "a".
            if (!kept.empty()) {
                kept.pop_back();
            }
            continue;
        }
        kept.push_back(segment);
    }
    std::string joined;
    for (auto segment : kept) {
        if (!joined.empty()) {
            joined += separator;
        }
        joined += segment;
    }
    return joined;
}

bool is_drive_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool has_drive(std::string_view path)
{
    return path.size() >= 2 && is_drive_letter(path[0]) && path[1] == ':';
}

// The root of a Windows path ("C:\", "\\server\share\" or "") and the rest below it.
std::pair<std::string, std::string_view> split_windows_root(std::string_view path)
{
    // "C:\\x\\y" gives the root "C:\\" and the rest "x\\y".
    if (has_drive(path) && path.size() >= 3 && path[2] == '\\') {
        return {std::string(path.substr(0, 2)) + "\\", path.substr(3)};
    }
    // "\\\\srv\\share\\a" gives the root "\\\\srv\\share\\" and the rest "a". With no separator
    // after the share, the whole text becomes the root and the rest is empty. "\\\\srv" alone
    // falls through to no root.
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        const auto server_end = path.find('\\', 2);
        if (server_end != std::string_view::npos) {
            const auto share_end = path.find('\\', server_end + 1);
            const auto root_end = share_end == std::string_view::npos ? path.size() : share_end;
            auto rest = share_end == std::string_view::npos ? std::string_view{} : path.substr(share_end + 1);
            return {std::string(path.substr(0, root_end)) + "\\", rest};
        }
    }
    return {"", path};
}

} // namespace

std::string normalize_windows_path(std::string_view path, std::string_view cwd)
{
    std::string slashed(path);
    for (auto& c : slashed) {
        if (c == '/') {
            c = '\\';
        }
    }
    std::string cwd_slashed(cwd);
    for (auto& c : cwd_slashed) {
        if (c == '/') {
            c = '\\';
        }
    }

    std::string absolute;
    // A drive with no separator after it, as in "C:" or "c:foo". With cwd "C:\\w", "c:foo" becomes
    // "C:\\w\\foo"; "D:foo" becomes "D:\\foo".
    if (has_drive(slashed) && (slashed.size() == 2 || slashed[2] != '\\')) {
        // "C:relative" is relative to the working directory when it lies on that drive.
        const bool same_drive = has_drive(cwd_slashed) && std::toupper(cwd_slashed[0]) == std::toupper(slashed[0]);
        absolute =
            same_drive ? cwd_slashed + "\\" + slashed.substr(2) : slashed.substr(0, 2) + "\\" + slashed.substr(2);
    } else if (!split_windows_root(slashed).first.empty()) {
        absolute = slashed;
    } else if (!slashed.empty() && slashed[0] == '\\') {
        // Rooted without a drive: on the working directory's drive.
        absolute = split_windows_root(cwd_slashed).first + slashed.substr(1);
    } else {
        // Plain concatenation can leave doubled or trailing separators; join_normalized_segments
        // collapses them.
        absolute = cwd_slashed + "\\" + slashed;
    }

    // The root is kept as written and only the part below it is normalised, so "C:\\a\\..\\.."
    // gives "C:\\".
    auto [root, below] = split_windows_root(absolute);
    return root + join_normalized_segments(below, '\\');
}

std::string normalize_posix_path(std::string_view path, std::string_view cwd)
{
    std::string absolute =
        !path.empty() && path[0] == '/' ? std::string(path) : std::string(cwd) + "/" + std::string(path);
    // The leading "/" of the absolute text yields an empty first segment, which is skipped, and
    // the single "/" is put back here. For example, "a/../b" against "/w" gives "/w/b".
    return "/" + join_normalized_segments(absolute, '/');
}

fs::path normalize_path(const fs::path& path)
{
    std::error_code error;
    // The non-throwing overload is used; on POSIX a failed lookup makes "/" the base.
    auto cwd = fs::current_path(error);
#ifdef _WIN32
    return path_from_utf8(normalize_windows_path(path_to_utf8(path), path_to_utf8(cwd)));
#else
    return path_from_utf8(normalize_posix_path(path_to_utf8(path), error ? "/" : path_to_utf8(cwd)));
#endif
}

std::string path_to_utf8(const fs::path& path)
{
    // u8string yields char8_t text; copying it into a std::string keeps the same bytes.
    const auto text = path.u8string();
    return {text.begin(), text.end()};
}

fs::path path_from_utf8(std::string_view text)
{
    return fs::path(std::u8string(text.begin(), text.end()));
}

bool is_within(const fs::path& root, const fs::path& path)
{
    // Each component of the root must equal the path's component at the same position. So root
    // "/a/b" does not contain "/a/bc", because "b" differs from "bc".
    const auto normal_root = root.lexically_normal();
    const auto normal_path = path.lexically_normal();
    auto root_it = normal_root.begin();
    auto path_it = normal_path.begin();
    for (; root_it != normal_root.end(); ++root_it, ++path_it) {
        if (root_it->empty() && std::next(root_it) == normal_root.end()) {
            break; // the empty last element of a root written with a trailing separator
        }
        // A path with fewer components than the root is not within it.
        if (path_it == normal_path.end() || *root_it != *path_it) {
            return false;
        }
    }
    return true;
}

} // namespace morvane
