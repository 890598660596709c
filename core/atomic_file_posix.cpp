#include "core/atomic_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace morvane {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, int error)
{
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

class TemporaryFile {
public:
    explicit TemporaryFile(const fs::path& target)
    {
        auto pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
        fd_ = ::mkstemp(pattern.data());
        if (fd_ < 0) {
            fail("cannot create a temporary file beside", target, errno);
        }
        path_ = pattern;
    }
    ~TemporaryFile()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!committed_) {
            ::unlink(path_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    void write_all(std::string_view content)
    {
        while (!content.empty()) {
            const auto written = ::write(fd_, content.data(), content.size());
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                fail("cannot write", path_, errno);
            }
            content.remove_prefix(static_cast<std::size_t>(written));
        }
    }

    void commit(const fs::path& target)
    {
        // New files get the usual permissions rather than mkstemp's owner-only ones.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
        if (::fsync(fd_) != 0) {
            fail("cannot flush", path_, errno);
        }
        if (::close(fd_) != 0) {
            fd_ = -1;
            fail("cannot close", path_, errno);
        }
        fd_ = -1;
        if (::rename(path_.c_str(), target.c_str()) != 0) {
            fail("cannot replace", target, errno);
        }
        committed_ = true;
    }

private:
    int fd_ = -1;
    std::string path_;
    bool committed_ = false;
};

} // namespace

void replace_file_atomically(const fs::path& target, std::string_view content)
{
    TemporaryFile temporary(target);
    temporary.write_all(content);
    temporary.commit(target);
}

} // namespace morvane
