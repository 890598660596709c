#include "core/fs/file_append.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "core/errors.h"
#include "core/fs/unique_fd.h"
#include "core/paths.h"

namespace morvane {

namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int error)
{
    throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

[[noreturn]] void refuse_non_regular(const std::filesystem::path& path)
{
    throw UserError(path_to_utf8(path) + " is not a regular file, so nothing was written to it.");
}

} // namespace

void append_to_regular_file(const std::filesystem::path& path, std::string_view bytes)
{
    // O_NONBLOCK makes opening a pipe that nobody reads fail with ENXIO instead of waiting for a reader.
    const UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666));
    if (!fd) {
        if (errno == ENXIO) {
            refuse_non_regular(path);
        }
        fail("cannot open", path, errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        fail("cannot inspect", path, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        refuse_non_regular(path);
    }
    // With O_APPEND each write lands at the end; a write cut short by a signal or a full disk goes on from
    // where it stopped or fails with the reason.
    while (!bytes.empty()) {
        const auto written = ::write(fd.get(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("cannot write", path, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace morvane
