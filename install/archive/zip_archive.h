// Reading a zip archive as a stream: its central directory one record at a time and an entry's content
// one piece at a time, so that the memory used does not grow with the number of entries. Stored and
// deflated entries, ZIP64 archives and the Info-ZIP Unicode path field are understood.
//
// Written here rather than taken from libzip: libzip (Debian's 1.7) holds the whole central directory
// once an archive is open, about 31 MiB for a 100,000-file package, which alone broke the install's
// 32 MiB memory budget; this reader holds one record. libzip still writes the test archives, so the
// reader is checked against a second implementation.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace morvane {

// One central-directory record.
struct ArchiveEntry {
    std::uint64_t index = 0; // in central-directory order, from 0
    // UTF-8: a name marked as UTF-8, or one that is well-formed UTF-8, is taken as it is; any other
    // name is read as code page 437, as the tools that wrote such archives did.
    std::string name;
    std::string stored_name;   // the name's bytes as the record stores them, which the local header repeats
    std::uint16_t made_by = 0; // the system that wrote the entry (high byte) and the format version
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t size = 0; // the declared unpacked size
    std::uint64_t local_header_offset = 0;
    std::uint32_t external_attributes = 0; // on Unix, the file's mode in the high 16 bits

    bool names_folder() const { return name.ends_with('/') || name.ends_with('\\'); }
    // A symbolic link, as Unix and macOS tools store one: its content is where it points.
    bool names_link() const;
};

// Walks the central directory of an archive from its first record to its last, reading only one
// record at a time. Throws std::runtime_error "Could not open archive {path}: {reason}" for a file that
// cannot be read, is not a zip archive, spans several disks or whose directory is damaged, for an archive
// after other data (a self-extracting program, say) whose offsets do not count that data, and for a
// directory that holds more or fewer records than its end record declares (found at the last record).
class ArchiveDirectory {
public:
    explicit ArchiveDirectory(std::filesystem::path zip_path);

    const std::filesystem::path& zip_path() const { return zip_path_; }
    std::uint64_t entry_count() const { return entry_count_; }

    // The next record, or none after the last.
    std::optional<ArchiveEntry> next();
    // Starts again at the first record.
    void rewind();

private:
    // `size` bytes of the directory from the current record on; the view lasts until the next call.
    std::string_view peek(std::size_t size);
    [[noreturn]] void fail(std::string_view reason) const;

    std::filesystem::path zip_path_;
    std::ifstream file_;
    std::uint64_t entry_count_ = 0;
    std::uint64_t directory_offset_ = 0;
    std::uint64_t directory_size_ = 0;
    std::uint64_t next_index_ = 0;
    std::uint64_t consumed_ = 0; // bytes of the directory before the current record
    std::string buffer_;         // directory bytes from `buffer_offset_` on
    std::uint64_t buffer_offset_ = 0;
};

// The error "Could not extract {name} from archive {path}: {reason}"; control characters of the name
// are shown as \u00XX.
std::runtime_error entry_error(const std::filesystem::path& zip_path, const ArchiveEntry& entry,
                               std::string_view reason);

// An archive opened for reading entries' content; each thread that reads needs its own.
class ArchiveContent {
public:
    // Throws std::runtime_error "Could not open archive {path}: {reason}".
    explicit ArchiveContent(std::filesystem::path zip_path);
    ~ArchiveContent();
    ArchiveContent(const ArchiveContent&) = delete;
    ArchiveContent& operator=(const ArchiveContent&) = delete;

    const std::filesystem::path& zip_path() const { return zip_path_; }

    // The bytes the entry takes in the archive, from its local header to the end of its data: [first, end).
    struct Extent {
        std::uint64_t first = 0;
        std::uint64_t end = 0;
    };
    // Throws std::runtime_error "Could not extract ..." for an entry whose local header is missing,
    // names another file than its central record, or whose data lies outside the archive.
    Extent extent(const ArchiveEntry& entry);

    // Passes the entry's unpacked bytes to `consume`, piece by piece and in order. Throws
    // std::runtime_error "Could not extract {name} from archive {path}: {reason}" for an entry that needs
    // a password, uses a compression method other than storing and deflating, lies outside the archive
    // or whose data is damaged, and for an entry that unpacks to more bytes than it declares (no byte
    // past the declared size reaches `consume`), to fewer, or to bytes whose checksum differs from the
    // one recorded. Lets what `consume` throws pass.
    void read(const ArchiveEntry& entry, const std::function<void(std::string_view)>& consume);

private:
    struct Inflater;

    // The offset of the entry's data, after its checked local header.
    std::uint64_t data_offset(const ArchiveEntry& entry);

    std::filesystem::path zip_path_;
    std::ifstream file_;
    std::uint64_t file_size_ = 0;
    // Kept from entry to entry: an archive of many small files would otherwise spend more time getting
    // and returning memory than unpacking.
    std::string input_;
    std::string output_;
    std::unique_ptr<Inflater> inflater_;
};

} // namespace morvane
