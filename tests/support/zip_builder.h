// Zip archives built inside a test, so no test depends on archive files on disk. build_zip writes them
// with libzip where it is built, and through build_raw_zip elsewhere (the Windows lane).
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace morvane::testing {

struct ZipEntry {
    std::string name; // stored exactly as given; a name ending in "/" is a folder entry
    std::string content{};
    std::string password{};                   // when set, the entry is encrypted with it
    std::optional<std::time_t> mtime{};       // the stored modification time
    std::optional<std::uint32_t> unix_mode{}; // stored Unix mode bits, e.g. 0100755
};

// The bytes of an archive holding the entries in this order (their central-directory order); with no
// entries, a valid empty archive.
std::string build_zip(const std::vector<ZipEntry>& entries);

// The archive with the unpacked size of every entry rewritten to `declared_size`, in its local header
// and in the central directory alike, the way a crafted archive lies about its size. Archives of
// build_zip only (no ZIP64 records).
std::string with_declared_sizes(std::string archive, std::uint32_t declared_size);

// One entry of build_raw_zip: stored, or deflated when asked.
struct RawZipEntry {
    std::string stored_name; // the name's bytes exactly as stored
    std::string content{};
    bool utf8_flag = true;                        // whether the entry says its name is UTF-8
    std::string central_extra{};                  // extra fields of the central-directory record, as bytes
    std::uint16_t method = 0;                     // as recorded; the content is stored whatever it says
    std::optional<std::uint32_t> crc{};           // recorded in place of the content's own
    std::optional<std::uint32_t> declared_size{}; // recorded in place of the content's size
    std::optional<std::string> local_name{};      // what the local header names, in place of stored_name
    // The record points at the local header and data of the earlier entry of this index, and the archive
    // holds no data of its own for it (its content is ignored).
    std::optional<std::size_t> data_of{};
    bool deflated = false;                    // the content is deflated, and method 8 recorded
    std::uint32_t dos_modified = 0;           // the modification time as recorded: DOS date << 16 | DOS time
    std::optional<std::uint32_t> unix_mode{}; // recorded as made on Unix with these mode bits
    std::string password{};                   // when set, the entry is encrypted with it (traditionally)
};

// An archive written byte by byte rather than with libzip, for what libzip does not write: names in a
// legacy code page without its help, its reserved extra fields, ZIP64 records in a small archive (with
// `zip64`, every size and offset is in ZIP64 fields and the end records), and false records.
std::string build_raw_zip(const std::vector<RawZipEntry>& entries, bool zip64 = false);

// The archive with the entry count of its end record rewritten, the records left as they are. Archives
// of build_zip and of build_raw_zip without `zip64` only.
std::string with_declared_entry_count(std::string archive, std::uint16_t count);

// The extra field with this id and data, as build_raw_zip takes it.
std::string extra_field(std::uint16_t id, const std::string& data);

// The CRC-32 of the bytes, as zip archives record it.
std::uint32_t zip_crc(const std::string& bytes);

} // namespace morvane::testing
