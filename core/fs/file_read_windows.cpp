/*
 * Windows form of the two readers declared in file_read.h. Both open the path through the same
 * shared-read handle and refuse anything that GetFileType does not report as a disk file. One then
 * reads forwards in 16 KiB chunks until ReadFile reports zero bytes; the other reads backwards in
 * blocks placed by explicit offsets.
 */
#include "core/fs/file_read.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "core/fs/system_path.h"
#include "core/fs/unique_handle_windows.h"

namespace morvane {

namespace {

// Without backup semantics a folder cannot be opened.
HANDLE open_for_reading(const std::filesystem::path& path)
{
    // Sharing read, write and delete lets other programs keep writing, renaming or removing the
    // file during the read; the backward reader then meets the file cut short.
    return ::CreateFileW(system_path(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The type check refuses pipes and devices.
bool is_disk_file(const UniqueHandle& file)
{
    return file && ::GetFileType(file.get()) == FILE_TYPE_DISK;
}

} // namespace

std::optional<std::string> read_regular_file(const std::filesystem::path& path)
{
    const UniqueHandle file(open_for_reading(path));
    if (!is_disk_file(file)) {
        return std::nullopt;
    }
    std::string bytes;
    char chunk[16384];
    for (;;) {
        DWORD count = 0;
        if (!::ReadFile(file.get(), chunk, sizeof chunk, &count, nullptr)) {
            return std::nullopt;
        }
        if (count == 0) {
            return bytes;
        }
        bytes.append(chunk, count);
    }
}

bool read_regular_file_backwards(const std::filesystem::path& path, std::size_t block_size,
                                 const std::function<bool(std::string_view block)>& take)
{
    const UniqueHandle file(open_for_reading(path));
    LARGE_INTEGER size{};
    if (!is_disk_file(file) || !::GetFileSizeEx(file.get(), &size)) {
        return false;
    }
    // Blocks stay far below the 4 GiB a single ReadFile can take.
    std::vector<char> block(std::clamp<std::size_t>(block_size, 1, 1 << 24));
    LONGLONG end = size.QuadPart;
    while (end > 0) {
        // Example: a 40000-byte file with 16384-byte blocks is handed over as [23616, 40000), then
        // [7232, 23616), then [0, 7232).
        const auto length = static_cast<DWORD>(std::min<LONGLONG>(end, static_cast<LONGLONG>(block.size())));
        const LONGLONG start = end - length;
        DWORD filled = 0;
        while (filled < length) {
            OVERLAPPED at{};
            // The offset is split into two 32-bit halves: 0x100000010 gives Offset 0x10 and
            // OffsetHigh 1. On a handle opened without FILE_FLAG_OVERLAPPED, the read still waits
            // and takes place at this position.
            at.Offset = static_cast<DWORD>(static_cast<ULONGLONG>(start + filled) & 0xFFFFFFFFu);
            at.OffsetHigh = static_cast<DWORD>(static_cast<ULONGLONG>(start + filled) >> 32);
            DWORD count = 0;
            if (!::ReadFile(file.get(), block.data() + filled, length - filled, &count, &at) || count == 0) {
                return false; // a read error, or the file was cut short while it was read
            }
            filled += count;
        }
        if (!take(std::string_view(block.data(), length))) {
            return true;
        }
        end = start;
    }
    return true;
}

} // namespace morvane
