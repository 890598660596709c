/*
 * Lets test code mount without privileges by running it in a child process with its own user and
 * mount namespaces. run_with_private_mounts forks; the child enters the namespaces, runs the body
 * and writes the text it returns to a pipe. The parent reads to end of file, reaps the child and
 * reads its exit code: 2 means namespaces are unavailable, anything else but 0 a failure. Setup
 * failures come back as texts in angle brackets. bind_over_itself and mount_read_only are meant to
 * be called from inside that body.
 */
#include "tests/support/small_file_system.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <string>
#include <utility>

namespace morvane::testing {

namespace {

bool write_proc_file(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0) {
        return false;
    }
    // A short write counts as failure.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

// Inside the child: become root of a new user namespace (mapped to the caller's ids, so files keep
// their owner) with a private mount namespace.
std::string enter_private_mounts(bool& unsupported)
{
    // Read before unshare, since afterwards the process sees its ids as unmapped until the maps
    // are written.
    const auto uid = ::getuid();
    const auto gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        // Only a failed unshare is reported as unsupported; later setup steps give an error text
        // instead.
        unsupported = true;
        return "<unshare failed>";
    }
    // setgroups must be denied before an unprivileged process may write gid_map; each map makes id
    // 0 inside stand for the caller's one id, e.g. uid 1000 gives "0 1000 1".
    if (!write_proc_file("/proc/self/setgroups", "deny") ||
        !write_proc_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write_proc_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
        return "<id maps could not be written>";
    }
    // Making every mount private, recursively, keeps mounts made in the child from propagating
    // back to the parent's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return "<mounts could not be made private>";
    }
    return {};
}

std::string read_all(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const auto count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            return text;
        }
    }
}

} // namespace

std::optional<std::string> run_with_private_mounts(const std::function<std::string()>& body)
{
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) {
        return "<no pipe>";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        bool unsupported = false;
        auto result = enter_private_mounts(unsupported);
        if (result.empty()) {
            try {
                result = body();
            } catch (const std::exception& error) {
                // Exceptions become text so the child still reaches _exit and the parent gets a
                // message.
                result = std::string("<uncaught: ") + error.what() + ">";
            }
        }
        const bool written = ::write(pipe_fds[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
        ::_exit(unsupported ? 2 : (written ? 0 : 1));
    }
    ::close(pipe_fds[1]);
    // The parent closes its write end first so read_all sees end of file once the child exits.
    if (child < 0) {
        ::close(pipe_fds[0]);
        return "<fork failed>";
    }
    // Reading before waitpid keeps a child that writes more than the pipe holds from blocking
    // forever.
    auto result = read_all(pipe_fds[0]);
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) {
        return std::nullopt;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // Whatever text the child managed to write is kept inside the message.
        return "<child failed: " + result + ">";
    }
    return result;
}

std::optional<std::string> run_on_small_file_system(const std::filesystem::path& mount_point, std::size_t size_bytes,
                                                    const std::function<std::string()>& body)
{
    return run_with_private_mounts([&]() -> std::string {
        const auto options = "size=" + std::to_string(size_bytes);
        // The tmpfs is mounted inside the child's namespace, so it disappears with the child; its
        // size option caps the bytes it holds.
        if (::mount("small", mount_point.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            return "<tmpfs could not be mounted>";
        }
        return body();
    });
}

bool bind_over_itself(const std::filesystem::path& path)
{
    return ::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

bool mount_read_only(const std::filesystem::path& path)
{
    // A remount in a user namespace must keep the flags its parent mount locked.
    struct statvfs status {};
    if (!bind_over_itself(path) || ::statvfs(path.c_str(), &status) != 0) {
        return false;
    }
    // A bind remount changes only the flags of this one bind mount.
    unsigned long flags = MS_BIND | MS_REMOUNT | MS_RDONLY;
    using Flags = std::pair<unsigned long, unsigned long>;
    for (const auto& [kept, flag] :
         {Flags{ST_NOSUID, MS_NOSUID}, Flags{ST_NODEV, MS_NODEV}, Flags{ST_NOEXEC, MS_NOEXEC},
          Flags{ST_NOATIME, MS_NOATIME}, Flags{ST_NODIRATIME, MS_NODIRATIME}, Flags{ST_RELATIME, MS_RELATIME}}) {
        // Each flag statvfs reports on the mount is carried into the remount; leaving out one the
        // parent locked would make the remount fail.
        if ((status.f_flag & kept) != 0) {
            flags |= flag;
        }
    }
    return ::mount(nullptr, path.c_str(), nullptr, flags, nullptr) == 0;
}

} // namespace morvane::testing
