// build_zip where libzip is not built (the Windows lane, as Debian builds no libzip for MinGW): the
// archive is written through build_raw_zip, deflated like libzip's, with the same stored fields.
#include "tests/support/zip_builder.h"

#include <ctime>

namespace morvane::testing {

namespace {

// The time as a zip records it: DOS date << 16 | DOS time, in local time, to two seconds.
std::uint32_t dos_date_time(std::time_t time)
{
    const std::tm local = *std::localtime(&time);
    const auto date = static_cast<std::uint32_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    const auto clock = static_cast<std::uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    return date << 16 | clock;
}

} // namespace

std::string build_zip(const std::vector<ZipEntry>& entries)
{
    std::vector<RawZipEntry> raw;
    for (const auto& entry : entries) {
        const bool is_folder = !entry.name.empty() && entry.name.back() == '/';
        RawZipEntry written{entry.name, entry.content};
        written.deflated = !is_folder && !entry.content.empty();
        written.dos_modified = dos_date_time(entry.mtime.value_or(std::time(nullptr)));
        written.unix_mode = entry.unix_mode;
        written.password = entry.password;
        raw.push_back(std::move(written));
    }
    return build_raw_zip(raw);
}

} // namespace morvane::testing
