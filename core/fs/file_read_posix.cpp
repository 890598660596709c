#include "core/fs/file_read.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/fs/unique_fd.h"

namespace morvane {

namespace {

// Opening without blocking, then asking the open file what it is, leaves no moment in which a pipe put in
// the file's place could hold the caller.
int open_for_reading(const std::filesystem::path& path)
{
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// Whether the open file is a regular file; sets `size` to its size.
bool is_regular_file(const UniqueFd& fd, off_t& size)
{
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    size = info.st_size;
    return true;
}

} // namespace

std::optional<std::string> read_regular_file(const std::filesystem::path& path)
{
    const UniqueFd fd(open_for_reading(path));
    off_t size = 0;
    if (!is_regular_file(fd, size)) {
        return std::nullopt;
    }
    std::string bytes;
    char chunk[16384];
    for (;;) {
        const auto count = ::read(fd.get(), chunk, sizeof chunk);
        if (count == 0) {
            return bytes;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        bytes.append(chunk, static_cast<std::size_t>(count));
    }
}

bool read_regular_file_backwards(const std::filesystem::path& path, std::size_t block_size,
                                 const std::function<bool(std::string_view block)>& take)
{
    const UniqueFd fd(open_for_reading(path));
    off_t end = 0;
    if (!is_regular_file(fd, end)) {
        return false;
    }
    std::vector<char> block(std::max<std::size_t>(block_size, 1));
    while (end > 0) {
        const auto length = static_cast<std::size_t>(std::min<off_t>(end, static_cast<off_t>(block.size())));
        const off_t start = end - static_cast<off_t>(length);
        std::size_t filled = 0;
        while (filled < length) {
            const auto count =
                ::pread(fd.get(), block.data() + filled, length - filled, start + static_cast<off_t>(filled));
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                return false; // a read error, or the file was cut short while it was read
            }
            filled += static_cast<std::size_t>(count);
        }
        if (!take(std::string_view(block.data(), length))) {
            return true;
        }
        end = start;
    }
    return true;
}

} // namespace morvane
