/*
 * Implements the POSIX side of atomic replacement. A uniquely named temporary file beside the
 * target receives all the bytes; commit flushes it, closes it and renames it over the target. If
 * commit never completes, the destructor closes and unlinks the temporary file, so the target
 * keeps its old bytes.
 */
#include "core/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace morvane {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, int error)
{
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

} // namespace

struct AtomicFileWriter::TemporaryFile {
    // A new name of this process is tried until one is free. The file is created with the usual
    // permissions, which the umask narrows as for any new file; the umask itself is never changed, as
    // it is shared by every thread that creates files.
    explicit TemporaryFile(const fs::path& target)
    {
        // The counter is shared by all threads and writers in the process, so two concurrent
        // writers never try the same name. For a target /a/s.json in process 42, the names are
        // /a/.s.json.42.0.tmp, then .1.tmp, and so on.
        static std::atomic<unsigned> sequence{0};
        const std::string prefix =
            (target.parent_path() / ("." + target.filename().string() + "." + std::to_string(::getpid()) + "."))
                .string();
        for (;;) {
            path_ = prefix + std::to_string(sequence++) + ".tmp";
            // O_EXCL makes the open fail with EEXIST when the name already exists, and the loop
            // then moves to the next number. Any other error ends the attempt.
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0) {
                return;
            }
            if (errno != EEXIST) {
                fail("cannot create a temporary file beside", target, errno);
            }
        }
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
            // write may store fewer bytes than asked, so the loop drops what was written and
            // retries the rest. EINTR retries with nothing consumed.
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
        // Flushing before the rename ensures that the target's name never points at data not yet
        // on the disk.
        if (::fsync(fd_) != 0) {
            fail("cannot flush", path_, errno);
        }
        if (::close(fd_) != 0) {
            // The descriptor is cleared before throwing, so the destructor does not close it a
            // second time.
            fd_ = -1;
            fail("cannot close", path_, errno);
        }
        fd_ = -1;
        if (::rename(path_.c_str(), target.c_str()) != 0) {
            fail("cannot replace", target, errno);
        }
        committed_ = true;
    }

    int fd_ = -1;
    std::string path_;
    bool committed_ = false;
};

AtomicFileWriter::AtomicFileWriter(fs::path target)
    : target_(std::move(target)), temporary_(std::make_unique<TemporaryFile>(target_))
{
}

AtomicFileWriter::~AtomicFileWriter() = default;

void AtomicFileWriter::write(std::string_view bytes)
{
    temporary_->write_all(bytes);
}

void AtomicFileWriter::commit()
{
    temporary_->commit(target_);
}

} // namespace morvane
