// build_zip over libzip: on the platforms where it is built, the test archives come from a second
// implementation of the format, so the updater's reader is checked against archives it did not make.
#include "tests/support/zip_builder.h"

#include <zip.h>

#include <stdexcept>

namespace morvane::testing {

namespace {

// Prefixes libzip's message for this error and throws; it never returns.
[[noreturn]] void fail(const std::string& what, zip_error_t* error)
{
    throw std::runtime_error("zip_builder: " + what + ": " + zip_error_strerror(error));
}

void add_entry(zip_t* archive, const ZipEntry& entry)
{
    // A trailing slash alone makes a folder entry, which is added with no data.
    const bool is_folder = !entry.name.empty() && entry.name.back() == '/';
    zip_int64_t index = 0;
    if (is_folder) {
        index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
        // The last argument 0 keeps libzip from freeing the bytes, so entry.content must live
        // until zip_close, as the caller's entries vector does.
        zip_source_t* data = zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
        if (data == nullptr) {
            fail("cannot buffer " + entry.name, zip_get_error(archive));
        }
        index = zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        // A source that zip_file_add refused still belongs to the caller, so it is freed here.
        if (index < 0) {
            zip_source_free(data);
        }
    }
    if (index < 0) {
        fail("cannot add " + entry.name, zip_get_error(archive));
    }
    const auto at = static_cast<zip_uint64_t>(index);
    // Entries are encrypted with AES-256 here, unlike the traditional scheme of build_raw_zip.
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

} // namespace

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
    // Keeping the source means neither zip_close nor zip_discard frees it, so its bytes can be
    // read once the archive is closed. Each path below then frees it exactly once.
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
        // The message is copied before zip_discard frees the archive that holds it.
        std::string message = zip_strerror(archive);
        zip_discard(archive);
        zip_source_free(buffer);
        throw std::runtime_error("zip_builder: cannot write the archive: " + message);
    }

    std::string bytes;
    zip_stat_t stat;
    // The written bytes are read back in one read. A failed stat, open or read leaves the result
    // empty.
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
