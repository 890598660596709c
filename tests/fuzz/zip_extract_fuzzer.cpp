// Full extraction of hostile bytes into a scratch folder, with what must hold after every input:
// - nothing is written beside the extraction folder, and nothing at all when the directory is damaged;
// - the folder holds only regular files and folders, every file named by a file entry's cleaned name
//   (a name the file system reads otherwise, cut at a NUL say, is a file no entry names);
// - every path written passes the rule restores and recovery check a recorded path by
//   (is_inside_game_folder), so an install can always be undone;
// - no file is larger than the largest size declared by the entries naming it;
// - after a successful extraction, every file entry's target holds the declared size of one of the
//   entries naming it, and no two entries' data overlap in the archive.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/paths.h"
#include "core/relative_path_rule.h"
#include "fuzz_support.h"
#include "install/archive/entry_name.h"
#include "install/archive/zip_archive.h"
#include "install/archive/zip_extract.h"

using namespace morvane;
namespace fs = std::filesystem;

namespace {

// The unpacked size an input may declare and still be extracted: the scratch folder lies in memory.
constexpr std::uint64_t DECLARED_BUDGET = 64 * 1024 * 1024;

struct Listing {
    bool damaged = false; // or holding a name that no cleaning makes acceptable
    std::uint64_t declared = 0;
    std::map<std::string, std::uint64_t> largest_size; // cleaned file name -> largest declared size
    std::map<std::string, std::set<std::uint64_t>> sizes;
    std::set<std::string> folders; // cleaned names of folders an entry creates, parents included
    std::vector<ArchiveEntry> files;
};

void add_parent_folders(Listing& listing, fs::path relative)
{
    while (relative.has_parent_path()) {
        relative = relative.parent_path();
        listing.folders.insert(relative.generic_string());
    }
}

Listing list_archive(const fs::path& archive)
{
    Listing listing;
    try {
        ArchiveDirectory directory(archive);
        while (const auto entry = directory.next()) {
            const auto relative = clean_archive_entry_name(entry->name);
            if (entry->names_folder()) {
                if (!relative.empty()) {
                    listing.folders.insert(relative.generic_string());
                }
            } else {
                const auto name = relative.generic_string();
                listing.largest_size[name] = std::max(listing.largest_size[name], entry->size);
                listing.sizes[name].insert(entry->size);
                listing.declared += std::min(entry->size, DECLARED_BUDGET + 1);
                listing.files.push_back(*entry);
            }
            add_parent_folders(listing, relative);
        }
    } catch (const std::runtime_error&) {
        listing.damaged = true;
    }
    return listing;
}

std::uint16_t read16(std::string_view bytes, std::uint64_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                                                  << 8);
}

// The archive bytes each file entry's local header and data take, [start, end).
void check_no_overlap(std::string_view bytes, const std::vector<ArchiveEntry>& files)
{
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    for (const auto& entry : files) {
        const auto start = entry.local_header_offset;
        if (start + 30 > bytes.size()) {
            fuzz::fail("a file entry that was extracted has its local header inside the archive", entry.name);
        }
        const auto data_start = start + 30 + read16(bytes, start + 26) + read16(bytes, start + 28);
        ranges.emplace_back(start, data_start + entry.compressed_size);
    }
    std::sort(ranges.begin(), ranges.end());
    for (std::size_t i = 1; i < ranges.size(); ++i) {
        if (ranges[i].first < ranges[i - 1].second) {
            fuzz::fail("no two extracted entries share archive bytes", "ranges from offsets " +
                                                                           std::to_string(ranges[i - 1].first) +
                                                                           " and " + std::to_string(ranges[i].first));
        }
    }
}

void check_folder(const fs::path& root, const fs::path& out, const Listing& listing, bool extracted)
{
    for (const auto& item : fs::directory_iterator(root)) {
        if (item.path().filename() != "archive.zip" && item.path() != out.parent_path()) {
            fuzz::fail("nothing is written beside the extraction folder", item.path().string());
        }
    }
    for (const auto& item : fs::directory_iterator(out.parent_path())) {
        if (item.path() != out) {
            fuzz::fail("nothing is written beside the extraction folder", item.path().string());
        }
    }
    std::error_code error;
    if (!fs::exists(out, error)) {
        return;
    }
    if (listing.damaged) {
        fuzz::fail("nothing is written for an archive whose directory is damaged");
    }
    std::set<std::string> seen;
    for (auto it = fs::recursive_directory_iterator(out); it != fs::recursive_directory_iterator(); ++it) {
        const auto relative = it->path().lexically_relative(out).generic_string();
        if (!is_inside_game_folder(relative)) {
            fuzz::fail("every path written passes the rule a restore checks recorded paths by", relative);
        }
        const auto status = it->symlink_status();
        if (fs::is_directory(status)) {
            if (!listing.folders.contains(relative)) {
                fuzz::fail("every folder written is one an entry names or lies in", relative);
            }
            continue;
        }
        if (!fs::is_regular_file(status)) {
            fuzz::fail("only regular files and folders are written", relative);
        }
        const auto largest = listing.largest_size.find(relative);
        if (largest == listing.largest_size.end()) {
            fuzz::fail("every file written is named by a file entry", relative);
        }
        const auto written = fs::file_size(it->path());
        if (written > largest->second) {
            fuzz::fail("no file is larger than its entry declares", relative + ": " + std::to_string(written));
        }
        if (extracted && !listing.sizes.at(relative).contains(written)) {
            fuzz::fail("after a successful extraction a file holds the declared size of an entry naming it",
                       relative + ": " + std::to_string(written));
        }
        seen.insert(relative);
    }
    if (extracted && seen.size() != listing.largest_size.size()) {
        fuzz::fail("after a successful extraction every file entry's target is there");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto root = fuzz::scratch_folder() / "extract";
    // Two levels below the root, so that a name climbing out by one or two folders lands where the
    // check looks.
    const auto out = root / "game" / "out";
    fuzz::reset_folder(root / "game");
    const auto archive = root / "archive.zip";
    const auto bytes = fuzz::as_text(data, size);
    fuzz::write_file(archive, bytes);

    const auto listing = list_archive(archive);
    if (listing.declared > DECLARED_BUDGET) {
        return 0;
    }
    bool extracted = false;
    try {
        extract_zip(archive, out);
        extracted = true;
    } catch (const std::runtime_error&) {
        // Refusals are expected; what was written before one must still keep the invariants.
    }
    if (extracted && listing.damaged) {
        fuzz::fail("an archive whose directory cannot be listed is not extracted");
    }
    check_folder(root, out, listing, extracted);
    if (extracted) {
        check_no_overlap(bytes, listing.files);
    }
    return 0;
}
