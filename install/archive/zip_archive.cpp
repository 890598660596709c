/*
 * Reads a zip archive in place. The directory side finds the end record near the file's end, takes
 * 64-bit figures from a ZIP64 end record when a locator precedes it, and then decodes central
 * records one at a time through a buffered window of the directory. The content side checks each
 * entry's local header against the record's stored name, then passes stored bytes, or raw-deflated
 * bytes after inflating them, to a callback while counting the size and the CRC-32. Each class
 * keeps its own stream and buffers, so one object cannot serve two reads at once.
 */
#include "install/archive/zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <utility>

#include "core/fs/disk_space.h"
#include "core/fs/system_path.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/utf8.h"

namespace morvane {

namespace {

namespace fs = std::filesystem;

// Four-byte record signatures, compared against raw file bytes with compare and starts_with.
constexpr std::string_view END_OF_DIRECTORY_SIGNATURE = "PK\x05\x06";
constexpr std::string_view ZIP64_LOCATOR_SIGNATURE = "PK\x06\x07";
constexpr std::string_view ZIP64_END_OF_DIRECTORY_SIGNATURE = "PK\x06\x06";
constexpr std::string_view DIRECTORY_RECORD_SIGNATURE = "PK\x01\x02";
constexpr std::string_view LOCAL_HEADER_SIGNATURE = "PK\x03\x04";

// Fixed parts of each record, before any variable-length name, extra field or comment.
constexpr std::size_t END_OF_DIRECTORY_SIZE = 22;
// The comment length is a 16-bit field, so an end record always lies within the last 22 + 65535
// bytes of the file.
constexpr std::size_t MAX_COMMENT_SIZE = 0xFFFF;
constexpr std::size_t ZIP64_LOCATOR_SIZE = 20;
constexpr std::size_t ZIP64_END_OF_DIRECTORY_SIZE = 56;
constexpr std::size_t DIRECTORY_RECORD_SIZE = 46;
constexpr std::size_t LOCAL_HEADER_SIZE = 30;

constexpr std::uint16_t ZIP64_FIELD = 0x0001;
constexpr std::uint16_t UNICODE_PATH_FIELD = 0x7075;
constexpr std::uint16_t ENCRYPTED_FLAG = 0x0001;
constexpr std::uint16_t STORED = 0;
constexpr std::uint16_t DEFLATED = 8;
constexpr std::uint16_t MADE_ON_UNIX = 3;
constexpr std::uint16_t MADE_ON_MACOS = 19;
// Octal masks for the Unix mode that names_link finds in the high 16 bits of the external
// attributes.
constexpr std::uint32_t FILE_TYPE_BITS = 0170000;
constexpr std::uint32_t SYMBOLIC_LINK_TYPE = 0120000;

// Shared by the constructor's count check and by next() when the directory runs out before the
// count does.
constexpr std::string_view FEWER_RECORDS = "its central directory holds fewer records than its end record declares";

// Directory bytes read at once: a few thousand records.
constexpr std::size_t DIRECTORY_READ_SIZE = 256 * 1024;
// Content bytes read and unpacked at once.
constexpr std::size_t CONTENT_PIECE_SIZE = 64 * 1024;

// Little-endian and unchecked, so the caller must ensure that at + 1 is inside `bytes`; bytes 34
// 12 give 0x1234.
std::uint16_t le16(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                                                  << 8);
}

std::uint32_t le32(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(le16(bytes, at)) | static_cast<std::uint32_t>(le16(bytes, at + 2)) << 16;
}

std::uint64_t le64(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint64_t>(le32(bytes, at)) | static_cast<std::uint64_t>(le32(bytes, at + 4)) << 32;
}

// Chains zlib's CRC-32: the result of one piece is passed in with the next piece, and crc_of(0,
// {}) gives the starting value.
std::uint32_t crc_of(std::uint32_t crc, std::string_view bytes)
{
    return static_cast<std::uint32_t>(
        ::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Code page 437's characters 0x80-0xFF.
constexpr std::array<char16_t, 128> CP437_HIGH_HALF = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

std::string cp437_to_utf8(std::string_view bytes)
{
    std::string text;
    // Twice the input length is only a first guess; three-byte characters make the string grow
    // past it.
    text.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x80) {
            text += byte;
            continue;
        }
        const char16_t point = CP437_HIGH_HALF[code - 0x80];
        // Every point fits in 16 bits, so two or three UTF-8 bytes suffice: 0x2500 becomes E2 94
        // 80.
        if (point < 0x800) {
            text += static_cast<char>(0xC0 | point >> 6);
        } else {
            text += static_cast<char>(0xE0 | point >> 12);
            text += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        }
        text += static_cast<char>(0x80 | (point & 0x3F));
    }
    return text;
}

// The record's extra fields by id; the first field of `id`, or none.
std::optional<std::string_view> extra_field(std::string_view extra, std::uint16_t id)
{
    // Each field is a 2-byte id, a 2-byte size and its data; the first field that runs past the
    // end stops the search with no result.
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const auto size = le16(extra, at + 2);
        if (at + 4 + size > extra.size()) {
            break;
        }
        if (le16(extra, at) == id) {
            return extra.substr(at + 4, size);
        }
        at += 4 + size;
    }
    return std::nullopt;
}

// The name an Info-ZIP Unicode path field gives, when it belongs to this stored name.
std::optional<std::string> unicode_path(std::string_view extra, std::string_view stored_name)
{
    const auto field = extra_field(extra, UNICODE_PATH_FIELD);
    // The field holds version 1, then the CRC-32 of the stored name, then the name. A mismatch
    // means the stored name was changed after the field was written, so the field is ignored.
    if (!field || field->size() < 5 || (*field)[0] != 1 || le32(*field, 1) != crc_of(0, stored_name)) {
        return std::nullopt;
    }
    const auto name = field->substr(5);
    return is_valid_utf8(name) ? std::optional<std::string>(name) : std::nullopt;
}

std::uint64_t size_of(std::ifstream& file)
{
    // Leaves the read position at the end; read_at seeks before every read, so this does no harm.
    file.seekg(0, std::ios::end);
    const auto size = file.tellg();
    return size < 0 ? 0 : static_cast<std::uint64_t>(size);
}

// `size` bytes at `offset`, or none when the file is shorter.
std::optional<std::string> read_at(std::ifstream& file, std::uint64_t offset, std::size_t size)
{
    std::string bytes(size, '\0');
    // Clears eof or fail left by an earlier read; it clears again on failure so that later reads
    // can still seek.
    file.clear();
    if (!file.seekg(static_cast<std::streamoff>(offset)) ||
        !file.read(bytes.data(), static_cast<std::streamsize>(size))) {
        file.clear();
        return std::nullopt;
    }
    return bytes;
}

// The sentence for an archive that follows other data, which its offsets leave out.
std::string other_data_before(std::uint64_t bytes)
{
    // For example, "it begins after 4096 bytes of other data ...".
    return "it begins after " + std::to_string(bytes) +
           " bytes of other data (a self-extracting program, say) that its offsets do not count";
}

} // namespace

bool ArchiveEntry::names_link() const
{
    // The high byte of made_by is the host system, and the low 16 bits of the external attributes
    // are not used here.
    const auto system = made_by >> 8;
    return (system == MADE_ON_UNIX || system == MADE_ON_MACOS) &&
           (external_attributes >> 16 & FILE_TYPE_BITS) == SYMBOLIC_LINK_TYPE;
}

// zip_path_ is declared before file_, so it is already moved in when file_ opens it.
ArchiveDirectory::ArchiveDirectory(fs::path zip_path)
    : zip_path_(std::move(zip_path)), file_(system_path(zip_path_), std::ios::binary)
{
    if (!file_) {
        fail("the file cannot be read");
    }
    const auto file_size = size_of(file_);
    const auto tail_size =
        static_cast<std::size_t>(std::min<std::uint64_t>(file_size, END_OF_DIRECTORY_SIZE + MAX_COMMENT_SIZE));
    const auto tail_offset = file_size - tail_size;
    const auto tail = read_at(file_, tail_offset, tail_size);
    // A file shorter than 22 bytes cannot hold an end record.
    if (!tail || tail_size < END_OF_DIRECTORY_SIZE) {
        fail("it is not a zip archive");
    }
    // The last end record whose comment fits in the file.
    std::optional<std::size_t> end_at;
    // Scans backward from the last offset where 22 bytes fit, and `at-- > 0` stops after 0 without
    // wrapping. With a 22-byte tail only offset 0 is tried. A candidate whose declared comment
    // would run past the file is skipped.
    for (std::size_t at = tail_size - END_OF_DIRECTORY_SIZE + 1; at-- > 0;) {
        if (tail->compare(at, 4, END_OF_DIRECTORY_SIGNATURE) == 0 &&
            at + END_OF_DIRECTORY_SIZE + le16(*tail, at + 20) <= tail_size) {
            end_at = at;
            break;
        }
    }
    if (!end_at) {
        fail("it is not a zip archive");
    }
    const std::string_view end_record = std::string_view(*tail).substr(*end_at, END_OF_DIRECTORY_SIZE);
    const auto end_offset = tail_offset + *end_at;
    std::uint64_t directory_end = end_offset;
    // Its disk number, the directory's disk, and the entries on this disk, which must equal the
    // total.
    bool one_disk = le16(end_record, 4) == 0 && le16(end_record, 6) == 0 && le16(end_record, 8) == le16(end_record, 10);
    entry_count_ = le16(end_record, 10);
    directory_size_ = le32(end_record, 12);
    directory_offset_ = le32(end_record, 16);

    // The locator, when there is one, sits directly before the end record.
    const auto locator = end_offset >= ZIP64_LOCATOR_SIZE
                             ? read_at(file_, end_offset - ZIP64_LOCATOR_SIZE, ZIP64_LOCATOR_SIZE)
                             : std::nullopt;
    if (locator && locator->starts_with(ZIP64_LOCATOR_SIGNATURE)) {
        // The ZIP64 end record lies before its locator and holds the figures that may not fit above.
        const auto zip64_offset = le64(*locator, 8);
        const auto room = end_offset - ZIP64_LOCATOR_SIZE;
        // The ZIP64 end record must end before the locator; room is checked first so that the
        // subtraction cannot wrap.
        const auto zip64_end = room >= ZIP64_END_OF_DIRECTORY_SIZE && zip64_offset <= room - ZIP64_END_OF_DIRECTORY_SIZE
                                   ? read_at(file_, zip64_offset, ZIP64_END_OF_DIRECTORY_SIZE)
                                   : std::nullopt;
        if (!zip64_end || !zip64_end->starts_with(ZIP64_END_OF_DIRECTORY_SIGNATURE)) {
            // Where the end record lies when nothing stands between it and its locator.
            const auto expected_at = room >= ZIP64_END_OF_DIRECTORY_SIZE ? room - ZIP64_END_OF_DIRECTORY_SIZE : 0;
            const auto there = expected_at > zip64_offset ? read_at(file_, expected_at, 4) : std::nullopt;
            if (there && there->starts_with(ZIP64_END_OF_DIRECTORY_SIGNATURE)) {
                // The ZIP64 record sits where expected but not where its offset says. If it is
                // declared at 1000 and found at 5096, then 4096 bytes were put in front.
                fail(other_data_before(expected_at - zip64_offset));
            }
            fail("its central directory is damaged");
        }
        // 32-bit disk numbers at 16 and 20, then the 64-bit counts for this disk and in total at
        // 24 and 32.
        one_disk =
            le32(*zip64_end, 16) == 0 && le32(*zip64_end, 20) == 0 && le64(*zip64_end, 24) == le64(*zip64_end, 32);
        entry_count_ = le64(*zip64_end, 32);
        directory_size_ = le64(*zip64_end, 40);
        directory_offset_ = le64(*zip64_end, 48);
        // With ZIP64 the directory must end before the ZIP64 end record rather than the classic
        // one.
        directory_end = zip64_offset;
    }
    if (!one_disk) {
        fail("it is split over several disks");
    }
    // The size is compared with the remaining distance instead of summing, so huge declared values
    // cannot overflow.
    if (directory_offset_ > directory_end || directory_size_ > directory_end - directory_offset_) {
        fail("its central directory is damaged");
    }
    // The directory ends where the end records begin; offsets that all fall short by the same amount
    // were written for the archive alone, before other data was put in front of it.
    if (directory_size_ > 0 && directory_offset_ + directory_size_ < directory_end) {
        // If the end is at 10000, the size 2000 and the declared offset 4000, the actual offset is
        // 8000 and 4000 bytes lie before the archive. A gap is only reported when the declared
        // offset has no record and the actual one does.
        const auto actual_offset = directory_end - directory_size_;
        const auto declared = read_at(file_, directory_offset_, DIRECTORY_RECORD_SIGNATURE.size());
        const auto actual = read_at(file_, actual_offset, DIRECTORY_RECORD_SIGNATURE.size());
        if (!(declared && declared->starts_with(DIRECTORY_RECORD_SIGNATURE)) && actual &&
            actual->starts_with(DIRECTORY_RECORD_SIGNATURE)) {
            fail(other_data_before(actual_offset - directory_offset_));
        }
    }
    // Each record takes at least 46 bytes, so 460 directory bytes hold at most 10 records.
    if (entry_count_ > directory_size_ / DIRECTORY_RECORD_SIZE) {
        fail(FEWER_RECORDS);
    }
}

std::string_view ArchiveDirectory::peek(std::size_t size)
{
    // consumed_ grows only by sizes this check allowed, so it never passes directory_size_ and the
    // subtraction cannot wrap.
    if (size > directory_size_ - consumed_) {
        fail("its central directory is damaged");
    }
    // Refills when the range is not wholly in the buffer, including after rewind. Each read takes
    // at least 256 KiB but never goes past the directory's end.
    if (consumed_ < buffer_offset_ || consumed_ + size > buffer_offset_ + buffer_.size()) {
        const auto read_size = static_cast<std::size_t>(
            std::min<std::uint64_t>(std::max(size, DIRECTORY_READ_SIZE), directory_size_ - consumed_));
        auto bytes = read_at(file_, directory_offset_ + consumed_, read_size);
        if (!bytes) {
            fail("its central directory is damaged");
        }
        buffer_ = std::move(*bytes);
        buffer_offset_ = consumed_;
    }
    // The view points into buffer_, and the next refill invalidates it.
    return std::string_view(buffer_).substr(static_cast<std::size_t>(consumed_ - buffer_offset_), size);
}

std::optional<ArchiveEntry> ArchiveDirectory::next()
{
    if (next_index_ == entry_count_) {
        // Other tools read on to a record the end record does not count; none is left unseen here.
        const auto after = read_at(file_, directory_offset_ + consumed_, DIRECTORY_RECORD_SIGNATURE.size());
        if (after && after->starts_with(DIRECTORY_RECORD_SIGNATURE)) {
            fail("its central directory holds more records than its end record declares");
        }
        return std::nullopt;
    }
    // A counted record remains, but no directory bytes are left for it.
    if (consumed_ == directory_size_) {
        fail(FEWER_RECORDS);
    }
    const auto fixed = peek(DIRECTORY_RECORD_SIZE);
    if (!fixed.starts_with(DIRECTORY_RECORD_SIGNATURE)) {
        fail("its central directory is damaged");
    }
    const std::size_t name_size = le16(fixed, 28);
    const std::size_t extra_size = le16(fixed, 30);
    // Name, extra and comment lengths sit at 28, 30 and 32. `fixed` is fully read before the
    // second peek, which may refill the buffer.
    const std::size_t record_size = DIRECTORY_RECORD_SIZE + name_size + extra_size + le16(fixed, 32);
    const auto record = peek(record_size);
    const auto stored_name = record.substr(DIRECTORY_RECORD_SIZE, name_size);
    const auto extra = record.substr(DIRECTORY_RECORD_SIZE + name_size, extra_size);

    ArchiveEntry entry;
    entry.index = next_index_;
    // Copied into an owned string, because the record view expires at the next peek.
    entry.stored_name = stored_name;
    entry.made_by = le16(record, 4);
    entry.flags = le16(record, 8);
    entry.method = le16(record, 10);
    entry.crc = le32(record, 16);
    entry.compressed_size = le32(record, 20);
    entry.size = le32(record, 24);
    entry.external_attributes = le32(record, 38);
    entry.local_header_offset = le32(record, 42);
    // Sizes and offsets that do not fit in 32 bits are in the ZIP64 field, in this order.
    std::size_t zip64_at = 0;
    const auto zip64 = extra_field(extra, ZIP64_FIELD);
    // Only the saturated fields appear in the ZIP64 field, always in this order. If only the
    // offset is 0xFFFFFFFF, it takes the field's bytes 0 to 7.
    for (auto* value : {&entry.size, &entry.compressed_size, &entry.local_header_offset}) {
        if (*value == 0xFFFFFFFF) {
            if (!zip64 || zip64_at + 8 > zip64->size()) {
                fail("its central directory is damaged");
            }
            *value = le64(*zip64, zip64_at);
            zip64_at += 8;
        }
    }
    // Prefers a matching Unicode path field, then a stored name that is valid UTF-8, then the
    // stored name read as code page 437.
    if (auto name = unicode_path(extra, stored_name)) {
        entry.name = std::move(*name);
    } else {
        entry.name = is_valid_utf8(stored_name) ? std::string(stored_name) : cp437_to_utf8(stored_name);
    }
    consumed_ += record_size;
    ++next_index_;
    return entry;
}

void ArchiveDirectory::rewind()
{
    // buffer_ is kept, and peek rereads it when the walk starts before the buffered range.
    next_index_ = 0;
    consumed_ = 0;
}

void ArchiveDirectory::fail(std::string_view reason) const
{
    // Every refusal of the directory reader goes through here and ends the object's use with this
    // message.
    throw std::runtime_error("Could not open archive " + path_to_utf8(zip_path_) + ": " + std::string(reason));
}

struct ArchiveContent::Inflater {
    Inflater()
    {
        // Negative window bits select raw deflate with no zlib header, which is how zip stores
        // data. A failure here is reported as an allocation failure.
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
            throw std::bad_alloc();
        }
    }
    ~Inflater() { inflateEnd(&stream); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    z_stream stream{};
};

// Returned rather than thrown, so callers write `throw entry_error(...)`.
std::runtime_error entry_error(const fs::path& zip_path, const ArchiveEntry& entry, std::string_view reason)
{
    return std::runtime_error("Could not extract " + escape_control_characters(entry.name) + " from archive " +
                              path_to_utf8(zip_path) + ": " + std::string(reason));
}

ArchiveContent::ArchiveContent(fs::path zip_path)
    : zip_path_(std::move(zip_path)), file_(system_path(zip_path_), std::ios::binary), input_(CONTENT_PIECE_SIZE, '\0'),
      output_(CONTENT_PIECE_SIZE, '\0'), inflater_(std::make_unique<Inflater>())
{
    if (!file_) {
        throw std::runtime_error("Could not open archive " + path_to_utf8(zip_path_) + ": the file cannot be read");
    }
    // Measured once; every later bounds check of an entry compares against this figure.
    file_size_ = size_of(file_);
}

ArchiveContent::~ArchiveContent() = default;

std::uint64_t ArchiveContent::data_offset(const ArchiveEntry& entry)
{
    // The header and the name it should repeat, read at once.
    const auto size = LOCAL_HEADER_SIZE + entry.stored_name.size();
    // The header must fit inside the file. With a 100-byte file and 40 bytes to read, the offset
    // may be at most 60, and the min keeps the subtraction from wrapping when the file is shorter
    // than the header.
    const auto header = entry.local_header_offset <= file_size_ - std::min<std::uint64_t>(file_size_, size)
                            ? read_at(file_, entry.local_header_offset, size)
                            : std::nullopt;
    if (!header || !header->starts_with(LOCAL_HEADER_SIGNATURE)) {
        throw entry_error(zip_path_, entry, "its data is damaged");
    }
    // The local extra length at 28 may differ from the central one, so the data offset uses the
    // header's own lengths.
    if (le16(*header, 26) != entry.stored_name.size() ||
        std::string_view(*header).substr(LOCAL_HEADER_SIZE) != entry.stored_name) {
        throw entry_error(zip_path_, entry, "its local header names another file");
    }
    const auto offset = entry.local_header_offset + LOCAL_HEADER_SIZE + le16(*header, 26) + le16(*header, 28);
    // The data must end inside the file, checked against the remaining bytes so that nothing
    // overflows.
    if (offset > file_size_ || entry.compressed_size > file_size_ - offset) {
        throw entry_error(zip_path_, entry, "its data is damaged");
    }
    return offset;
}

ArchiveContent::Extent ArchiveContent::extent(const ArchiveEntry& entry)
{
    // Ends where the data ends, so that extraction can tell when two entries share bytes.
    return {entry.local_header_offset, data_offset(entry) + entry.compressed_size};
}

void ArchiveContent::read(const ArchiveEntry& entry, const std::function<void(std::string_view)>& consume)
{
    if ((entry.flags & ENCRYPTED_FLAG) != 0) {
        throw entry_error(zip_path_, entry, "it is protected by a password");
    }
    if (entry.method != STORED && entry.method != DEFLATED) {
        throw entry_error(zip_path_, entry,
                          "it is compressed by a method this updater cannot unpack (" + std::to_string(entry.method) +
                              ")");
    }
    // data_offset leaves the position after the header it read; this seek puts it at the data. The
    // seek result is not tested here, so a failed seek shows up as a read error.
    file_.seekg(static_cast<std::streamoff>(data_offset(entry)));

    std::uint64_t unread = entry.compressed_size;
    std::uint64_t produced = 0;
    std::uint32_t crc = crc_of(0, {});
    const auto read_input = [&]() -> std::string_view {
        // Takes at most 64 KiB into the reused input_, so each returned view lasts only until the
        // next call.
        const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(unread, input_.size()));
        if (!file_.read(input_.data(), static_cast<std::streamsize>(size))) {
            file_.clear();
            throw entry_error(zip_path_, entry, "the archive could not be read");
        }
        unread -= size;
        return std::string_view(input_).substr(0, size);
    };
    const auto deliver = [&](std::string_view piece) {
        // produced never passes entry.size, so the subtraction is safe, and the excess is refused
        // before consume sees any of it.
        if (piece.size() > entry.size - produced) {
            throw entry_error(zip_path_, entry,
                              "it unpacks to more than its declared " + format_byte_count(entry.size));
        }
        produced += piece.size();
        crc = crc_of(crc, piece);
        consume(piece);
    };

    if (entry.method == STORED) {
        while (unread > 0) {
            deliver(read_input());
        }
    } else {
        auto& stream = inflater_->stream;
        // Clears the state left by the previous entry; zeroing avail_in keeps zlib from reading
        // that entry's stale input pointer.
        inflateReset(&stream);
        stream.avail_in = 0;
        for (int result = Z_OK; result != Z_STREAM_END;) {
            // New input is read only once zlib has taken all of the previous piece.
            if (stream.avail_in == 0 && unread > 0) {
                const auto piece = read_input();
                stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
                stream.avail_in = static_cast<uInt>(piece.size());
            }
            stream.next_out = reinterpret_cast<Bytef*>(output_.data());
            stream.avail_out = static_cast<uInt>(output_.size());
            result = inflate(&stream, Z_NO_FLUSH);
            // Z_BUF_ERROR only means no progress was possible in this call, which is normal when
            // the output was full. With no input held and none left to read, it means the deflate
            // stream is cut short.
            const bool stalled = result == Z_BUF_ERROR && stream.avail_in == 0 && unread == 0;
            if ((result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) || stalled) {
                throw entry_error(zip_path_, entry, "its data is damaged");
            }
            // The piece may be empty, and consume then receives a zero-length view.
            deliver(std::string_view(output_).substr(0, output_.size() - stream.avail_out));
        }
    }
    // For stored entries this compares the compressed size with the declared size, since each byte
    // read is delivered as it is.
    if (produced != entry.size) {
        throw entry_error(zip_path_, entry, "it unpacks to less than its declared " + format_byte_count(entry.size));
    }
    if (crc != entry.crc) {
        throw entry_error(zip_path_, entry, "its data does not match its checksum");
    }
}

} // namespace morvane
