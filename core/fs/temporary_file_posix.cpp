#include "core/fs/temporary_file.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace morvane {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, int error)
{
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

} // namespace

// A new name of this process is tried until one is free. The file is created with the usual
// permissions, which the umask narrows as for any new file; the umask itself is never changed, as it is
// shared by every thread that creates files.
TemporaryFile::TemporaryFile(const fs::path& target)
{
    static std::atomic<unsigned> sequence{0};
    const std::string prefix =
        (target.parent_path() / ("." + target.filename().string() + "." + std::to_string(::getpid()) + ".")).string();
    for (;;) {
        path_ = prefix + std::to_string(sequence++) + ".tmp";
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            handle_ = fd;
            open_ = true;
            return;
        }
        if (errno != EEXIST) {
            fail("cannot create a temporary file beside", target, errno);
        }
    }
}

TemporaryFile::~TemporaryFile()
{
    if (open_) {
        ::close(static_cast<int>(handle_));
    }
    if (!kept_) {
        ::unlink(path_.c_str());
    }
}

void TemporaryFile::write_all(std::string_view content)
{
    while (!content.empty()) {
        const auto written = ::write(static_cast<int>(handle_), content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("cannot write", path_, errno);
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
}

void TemporaryFile::flush_and_close()
{
    if (::fsync(static_cast<int>(handle_)) != 0) {
        fail("cannot flush", path_, errno);
    }
    open_ = false;
    if (::close(static_cast<int>(handle_)) != 0) {
        fail("cannot close", path_, errno);
    }
}

} // namespace morvane
