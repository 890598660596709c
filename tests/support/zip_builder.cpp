/*
 * Writes zip archives byte by byte, and edits the bytes of archives that are already built.
 * build_raw_zip walks the entries in order: it deflates and encrypts each one's content, appends
 * the local header and data to the archive, and appends the central-directory record to a separate
 * string. It then adds that directory and the end records. Local-header offsets are kept per
 * entry, so a later entry can point at an earlier one's data. The two with_ functions find their
 * fields from the end record, so they depend on the layout build_zip writes.
 */
#include "tests/support/zip_builder.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace morvane::testing {

namespace {

// Reads `width` bytes at `at` as a little-endian number, folding from the last byte down: bytes
// 0x34 0x12 with width 2 give 0x1234. Reading past the end throws std::out_of_range from at().
std::uint32_t read_le(const std::string& bytes, std::size_t at, int width)
{
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    }
    return value;
}

void write_le32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes.at(at + static_cast<std::size_t>(i)) = static_cast<char>(value >> (8 * i) & 0xFF);
    }
}

// Appends the low `width` bytes of the value, lowest first, and drops the rest: le_bytes(0x0800,
// 2) is 0x00 0x08.
std::string le_bytes(std::uint64_t value, int width)
{
    std::string bytes;
    for (int i = 0; i < width; ++i) {
        bytes += static_cast<char>(value >> (8 * i) & 0xFF);
    }
    return bytes;
}

// The bytes deflated as a zip entry holds them: a raw deflate stream, without zlib's header.
std::string raw_deflate(const std::string& bytes)
{
    z_stream stream{};
    // Negative window bits ask zlib for a raw stream with no header or checksum.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("zip_builder: cannot start deflating");
    }
    std::string deflated(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(deflated.data());
    stream.avail_out = static_cast<uInt>(deflated.size());
    const int result = deflate(&stream, Z_FINISH);
    // The output is trimmed to what was written. The result is checked only after deflateEnd, so
    // the stream is released on failure too.
    deflated.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw std::runtime_error("zip_builder: cannot deflate");
    }
    return deflated;
}

// The traditional zip encryption of `data` (header and all) under `password`, whose header's last byte
// checks the password against the entry's CRC. Weak, but refused by a reader all the same.
std::string traditional_encryption(const std::string& data, const std::string& password, std::uint32_t crc)
{
    const auto* table = get_crc_table();
    const auto crc_byte = [&](std::uint32_t value, unsigned char byte) {
        return static_cast<std::uint32_t>(table[(value ^ byte) & 0xFF]) ^ value >> 8;
    };
    std::uint32_t keys[3] = {0x12345678, 0x23456789, 0x34567890};
    const auto update_keys = [&](unsigned char plain) {
        keys[0] = crc_byte(keys[0], plain);
        keys[1] = (keys[1] + (keys[0] & 0xFF)) * 134775813 + 1;
        keys[2] = crc_byte(keys[2], static_cast<unsigned char>(keys[1] >> 24));
    };
    for (const char c : password) {
        update_keys(static_cast<unsigned char>(c));
    }
    // The 12-byte encryption header: eleven filler bytes, then the CRC's high byte, which a reader
    // decrypts to check the password. It is encrypted ahead of the data, so the entry grows by 12
    // bytes.
    std::string plain(11, '\x5a');
    plain += static_cast<char>(crc >> 24);
    plain += data;
    std::string encrypted;
    for (const char c : plain) {
        // Each byte is XORed with a keystream byte drawn from key 2. The keys then advance with
        // the plain byte, so each output byte depends on all the bytes before it.
        const std::uint32_t temp = (keys[2] | 2) & 0xFFFF;
        encrypted += static_cast<char>(static_cast<unsigned char>(c) ^ ((temp * (temp ^ 1)) >> 8 & 0xFF));
        update_keys(static_cast<unsigned char>(c));
    }
    return encrypted;
}

} // namespace

std::uint32_t zip_crc(const std::string& bytes)
{
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

std::string extra_field(std::uint16_t id, const std::string& data)
{
    return le_bytes(id, 2) + le_bytes(data.size(), 2) + data;
}

std::string build_raw_zip(const std::vector<RawZipEntry>& entries, bool zip64)
{
    constexpr std::uint32_t IN_ZIP64_FIELD = 0xFFFFFFFF;
    constexpr std::uint32_t UNIX_SYSTEM = 3; // "made by" a Unix system: the attributes hold a mode
    std::string archive;
    std::string directory;
    // Holds each entry's local-header offset by index, so a data_of entry reuses the offset of an
    // earlier entry; an index not yet reached makes offsets.at throw.
    std::vector<std::size_t> offsets;
    for (const auto& entry : entries) {
        const auto& content = entry.data_of ? entries.at(*entry.data_of).content : entry.content;
        const bool deflated = entry.data_of ? entries.at(*entry.data_of).deflated : entry.deflated;
        const auto offset = entry.data_of ? offsets.at(*entry.data_of) : archive.size();
        offsets.push_back(offset);
        const auto crc = entry.crc.value_or(zip_crc(content));
        // The declared size replaces only the uncompressed size. The compressed size is always the
        // length of the bytes actually written, after deflating and the encryption header.
        const std::uint64_t size = entry.declared_size.value_or(static_cast<std::uint32_t>(content.size()));
        auto data = deflated ? raw_deflate(content) : content;
        if (!entry.password.empty()) {
            data = traditional_encryption(data, entry.password, crc);
        }
        const std::uint64_t compressed_size = data.size();
        const auto flags = le_bytes((entry.utf8_flag ? 0x0800 : 0) | (entry.password.empty() ? 0 : 0x0001), 2);
        const auto modified = le_bytes(entry.dos_modified, 4);
        const auto method = le_bytes(deflated ? 8 : entry.method, 2);
        const auto name_size = le_bytes(entry.stored_name.size(), 2);
        // Only entries with their own data get a local header. It has an empty extra field and
        // 32-bit sizes, even with zip64.
        if (!entry.data_of) {
            const auto& local_name = entry.local_name.value_or(entry.stored_name);
            archive += "PK\x03\x04" + le_bytes(zip64 ? 45 : 20, 2) + flags + method + modified + le_bytes(crc, 4) +
                       le_bytes(compressed_size, 4) + le_bytes(size, 4) + le_bytes(local_name.size(), 2) +
                       le_bytes(0, 2) + local_name + data;
        }

        auto extra = entry.central_extra;
        if (zip64) {
            // The ZIP64 field goes first among the extra bytes and holds the real sizes and
            // offset. The 32-bit fields below read 0xFFFFFFFF, which sends a reader to that field.
            extra = extra_field(0x0001, le_bytes(size, 8) + le_bytes(compressed_size, 8) + le_bytes(offset, 8)) + extra;
        }
        // The high byte of made-by names the system. With a Unix mode, the external attributes
        // carry the mode in their upper 16 bits, e.g. 0100755 << 16.
        const auto made_by = (entry.unix_mode ? UNIX_SYSTEM << 8 : 0) | (zip64 ? 45 : 20);
        directory += "PK\x01\x02" + le_bytes(made_by, 2) + le_bytes(zip64 ? 45 : 20, 2) + flags + method + modified +
                     le_bytes(crc, 4) + le_bytes(zip64 ? IN_ZIP64_FIELD : compressed_size, 4) +
                     le_bytes(zip64 ? IN_ZIP64_FIELD : size, 4) + name_size + le_bytes(extra.size(), 2) +
                     le_bytes(0, 2) + le_bytes(0, 2) + le_bytes(0, 2) + le_bytes(entry.unix_mode.value_or(0) << 16, 4) +
                     le_bytes(zip64 ? IN_ZIP64_FIELD : offset, 4) + entry.stored_name + extra;
    }
    const auto directory_offset = archive.size();
    archive += directory;
    if (zip64) {
        const auto zip64_end_offset = archive.size();
        // Writes the ZIP64 end record, then a locator pointing at it, then a classic end record
        // whose counts, size and offset are at their maximum, so a reader takes them from the
        // ZIP64 record.
        archive += "PK\x06\x06" + le_bytes(44, 8) + le_bytes(45, 2) + le_bytes(45, 2) + le_bytes(0, 4) +
                   le_bytes(0, 4) + le_bytes(entries.size(), 8) + le_bytes(entries.size(), 8) +
                   le_bytes(directory.size(), 8) + le_bytes(directory_offset, 8);
        archive += "PK\x06\x07" + le_bytes(0, 4) + le_bytes(zip64_end_offset, 8) + le_bytes(1, 4);
        return archive + "PK\x05\x06" + le_bytes(0, 4) + le_bytes(0xFFFF, 2) + le_bytes(0xFFFF, 2) +
               le_bytes(IN_ZIP64_FIELD, 4) + le_bytes(IN_ZIP64_FIELD, 4) + le_bytes(0, 2);
    }
    // The classic end record: disk numbers 0, the entry count twice, the directory's size and
    // offset, and no comment. It is 22 bytes in all, which with_declared_sizes counts on.
    return archive + "PK\x05\x06" + le_bytes(0, 4) + le_bytes(entries.size(), 2) + le_bytes(entries.size(), 2) +
           le_bytes(directory.size(), 4) + le_bytes(directory_offset, 4) + le_bytes(0, 2);
}

std::string with_declared_entry_count(std::string archive, std::uint16_t count)
{
    // The last end-record signature is taken as the record. The counts at offsets 8 and 10 are
    // both rewritten little-endian. A ZIP64 end record is left untouched.
    const auto end_record = archive.rfind("PK\x05\x06");
    if (end_record == std::string::npos) {
        throw std::runtime_error("zip_builder: no end-of-directory record");
    }
    for (const std::size_t at : {end_record + 8, end_record + 10}) {
        archive.at(at) = static_cast<char>(count & 0xFF);
        archive.at(at + 1) = static_cast<char>(count >> 8);
    }
    return archive;
}

std::string with_declared_sizes(std::string archive, std::uint32_t declared_size)
{
    // The end record starts 22 bytes before the end only when there is no archive comment;
    // otherwise the signature check throws.
    constexpr std::size_t END_RECORD_SIZE = 22;
    const auto end_record = archive.size() - END_RECORD_SIZE; // build_zip writes no archive comment
    if (archive.compare(end_record, 4, "PK\x05\x06") != 0) {
        throw std::runtime_error("zip_builder: no end-of-directory record where expected");
    }
    const auto entry_count = read_le(archive, end_record + 10, 2);
    std::size_t central = read_le(archive, end_record + 16, 4);
    for (std::uint32_t entry = 0; entry < entry_count; ++entry) {
        if (archive.compare(central, 4, "PK\x01\x02") != 0) {
            throw std::runtime_error("zip_builder: damaged central directory");
        }
        // Offset 24 of a central record holds the uncompressed size, and offset 42 holds the local
        // header's offset; the local header's uncompressed size sits 22 bytes into it. Compressed
        // sizes and CRCs are left as they are.
        write_le32(archive, central + 24, declared_size);
        write_le32(archive, read_le(archive, central + 42, 4) + 22, declared_size); // the local header
        // A central record is 46 fixed bytes plus its name, extra-field and comment lengths, so
        // adding them steps to the next record.
        central += 46 + read_le(archive, central + 28, 2) + read_le(archive, central + 30, 2) +
                   read_le(archive, central + 32, 2);
    }
    return archive;
}

} // namespace morvane::testing
