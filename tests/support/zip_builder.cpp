#include "tests/support/zip_builder.h"

#include <zip.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace morvane::testing {

namespace {

[[noreturn]] void fail(const std::string& what, zip_error_t* error)
{
    throw std::runtime_error("zip_builder: " + what + ": " + zip_error_strerror(error));
}

void add_entry(zip_t* archive, const ZipEntry& entry)
{
    const bool is_folder = !entry.name.empty() && entry.name.back() == '/';
    zip_int64_t index = 0;
    if (is_folder) {
        index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
        zip_source_t* data = zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
        if (data == nullptr) {
            fail("cannot buffer " + entry.name, zip_get_error(archive));
        }
        index = zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(data);
        }
    }
    if (index < 0) {
        fail("cannot add " + entry.name, zip_get_error(archive));
    }
    const auto at = static_cast<zip_uint64_t>(index);
    if (!entry.password.empty() && zip_file_set_encryption(archive, at, ZIP_EM_AES_256, entry.password.c_str()) != 0) {
        fail("cannot encrypt " + entry.name, zip_get_error(archive));
    }
    if (entry.mtime && zip_file_set_mtime(archive, at, *entry.mtime, 0) != 0) {
        fail("cannot set the time of " + entry.name, zip_get_error(archive));
    }
    if (entry.unix_mode &&
        zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, *entry.unix_mode << 16) != 0) {
        fail("cannot set the mode of " + entry.name, zip_get_error(archive));
    }
}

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
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("zip_builder: cannot start deflating");
    }
    std::string deflated(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(deflated.data());
    stream.avail_out = static_cast<uInt>(deflated.size());
    const int result = deflate(&stream, Z_FINISH);
    deflated.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw std::runtime_error("zip_builder: cannot deflate");
    }
    return deflated;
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
    std::string archive;
    std::string directory;
    std::vector<std::size_t> offsets;
    for (const auto& entry : entries) {
        const auto& content = entry.data_of ? entries.at(*entry.data_of).content : entry.content;
        const bool deflated = entry.data_of ? entries.at(*entry.data_of).deflated : entry.deflated;
        const auto offset = entry.data_of ? offsets.at(*entry.data_of) : archive.size();
        offsets.push_back(offset);
        const auto crc = entry.crc.value_or(zip_crc(content));
        const std::uint64_t size = entry.declared_size.value_or(static_cast<std::uint32_t>(content.size()));
        const auto data = deflated ? raw_deflate(content) : content;
        const std::uint64_t compressed_size = data.size();
        const auto flags = le_bytes(entry.utf8_flag ? 0x0800 : 0, 2);
        const auto method = le_bytes(deflated ? 8 : entry.method, 2);
        const auto name_size = le_bytes(entry.stored_name.size(), 2);
        if (!entry.data_of) {
            const auto& local_name = entry.local_name.value_or(entry.stored_name);
            archive += "PK\x03\x04" + le_bytes(zip64 ? 45 : 20, 2) + flags + method + le_bytes(0, 4) +
                       le_bytes(crc, 4) + le_bytes(compressed_size, 4) + le_bytes(size, 4) +
                       le_bytes(local_name.size(), 2) + le_bytes(0, 2) + local_name + data;
        }

        auto extra = entry.central_extra;
        if (zip64) {
            extra = extra_field(0x0001, le_bytes(size, 8) + le_bytes(compressed_size, 8) + le_bytes(offset, 8)) + extra;
        }
        directory += "PK\x01\x02" + le_bytes(zip64 ? 45 : 20, 2) + le_bytes(zip64 ? 45 : 20, 2) + flags + method +
                     le_bytes(0, 4) + le_bytes(crc, 4) + le_bytes(zip64 ? IN_ZIP64_FIELD : compressed_size, 4) +
                     le_bytes(zip64 ? IN_ZIP64_FIELD : size, 4) + name_size + le_bytes(extra.size(), 2) +
                     le_bytes(0, 2) + le_bytes(0, 2) + le_bytes(0, 2) + le_bytes(0, 4) +
                     le_bytes(zip64 ? IN_ZIP64_FIELD : offset, 4) + entry.stored_name + extra;
    }
    const auto directory_offset = archive.size();
    archive += directory;
    if (zip64) {
        const auto zip64_end_offset = archive.size();
        archive += "PK\x06\x06" + le_bytes(44, 8) + le_bytes(45, 2) + le_bytes(45, 2) + le_bytes(0, 4) +
                   le_bytes(0, 4) + le_bytes(entries.size(), 8) + le_bytes(entries.size(), 8) +
                   le_bytes(directory.size(), 8) + le_bytes(directory_offset, 8);
        archive += "PK\x06\x07" + le_bytes(0, 4) + le_bytes(zip64_end_offset, 8) + le_bytes(1, 4);
        return archive + "PK\x05\x06" + le_bytes(0, 4) + le_bytes(0xFFFF, 2) + le_bytes(0xFFFF, 2) +
               le_bytes(IN_ZIP64_FIELD, 4) + le_bytes(IN_ZIP64_FIELD, 4) + le_bytes(0, 2);
    }
    return archive + "PK\x05\x06" + le_bytes(0, 4) + le_bytes(entries.size(), 2) + le_bytes(entries.size(), 2) +
           le_bytes(directory.size(), 4) + le_bytes(directory_offset, 4) + le_bytes(0, 2);
}

std::string with_declared_entry_count(std::string archive, std::uint16_t count)
{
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
        write_le32(archive, central + 24, declared_size);
        write_le32(archive, read_le(archive, central + 42, 4) + 22, declared_size); // the local header
        central += 46 + read_le(archive, central + 28, 2) + read_le(archive, central + 30, 2) +
                   read_le(archive, central + 32, 2);
    }
    return archive;
}

std::string build_zip(const std::vector<ZipEntry>& entries)
{
    if (entries.empty()) {
        // libzip writes nothing for an archive without entries; this is its end-of-directory record alone.
        return std::string("PK\x05\x06", 4) + std::string(18, '\0');
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (buffer == nullptr) {
        fail("cannot create a buffer", &error);
    }
    zip_source_keep(buffer); // the bytes are read back after the archive is closed
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        zip_source_free(buffer);
        fail("cannot open the buffer", &error);
    }
    try {
        for (const auto& entry : entries) {
            add_entry(archive, entry);
        }
    } catch (...) {
        zip_discard(archive);
        zip_source_free(buffer);
        throw;
    }
    if (zip_close(archive) != 0) {
        std::string message = zip_strerror(archive);
        zip_discard(archive);
        zip_source_free(buffer);
        throw std::runtime_error("zip_builder: cannot write the archive: " + message);
    }

    std::string bytes;
    zip_stat_t stat;
    if (zip_source_stat(buffer, &stat) == 0 && stat.size > 0 && zip_source_open(buffer) == 0) {
        bytes.resize(stat.size);
        const auto read = zip_source_read(buffer, bytes.data(), bytes.size());
        zip_source_close(buffer);
        bytes.resize(read < 0 ? 0 : static_cast<std::size_t>(read));
    }
    zip_source_free(buffer);
    return bytes;
}

} // namespace morvane::testing
