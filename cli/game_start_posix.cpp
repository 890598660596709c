#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "cli/game_start.h"
#include "launcher/hand_back.h"

namespace morvane {

namespace {

std::vector<int> open_descriptors()
{
    std::vector<int> descriptors;
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) {
        return descriptors;
    }
    const int own = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const long descriptor = std::strtol(entry->d_name, &end, 10);
        if (*end == '\0' && end != entry->d_name && descriptor != own) {
            descriptors.push_back(static_cast<int>(descriptor));
        }
    }
    ::closedir(folder);
    return descriptors;
}

// Writes the whole message to the launcher and closes the channel; false, with errno, when it failed.
bool send_to_launcher(int channel, const HandBack& hand_back)
{
    const std::string message = encode_hand_back(hand_back);
    // A launcher that is gone must not end the updater with SIGPIPE; the game would inherit the
    // disposition, so the default comes back afterwards.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    std::size_t sent = 0;
    while (sent < message.size()) {
        const ssize_t wrote = ::write(channel, message.data() + sent, message.size() - sent);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            break;
        }
        sent += static_cast<std::size_t>(wrote);
    }
    const int error = errno;
    std::signal(SIGPIPE, previous);
    ::close(channel);
    errno = error;
    return sent == message.size();
}

} // namespace

GameStart::GameStart(std::optional<int> launcher_channel)
    : launcher_channel_(launcher_channel), inherited_(open_descriptors())
{
}

int GameStart::run(const std::vector<std::string>& command, const std::filesystem::path& working_folder,
                   const std::optional<std::string>& dll_overrides) const
{
    if (launcher_channel_) {
        if (send_to_launcher(*launcher_channel_, HandBack{true, command, dll_overrides})) {
            return 0;
        }
        // Its launcher is gone; the game starts here rather than not at all.
        std::cerr << "The updater's launcher could not be reached (" << std::strerror(errno)
                  << "), so the updater starts the game itself.\n";
    }
    if (::chdir(working_folder.c_str()) != 0) {
        std::cerr << "The game could not be started in " << working_folder.string() << ": " << std::strerror(errno)
                  << '\n';
        return EXIT_COMMAND_NOT_RUNNABLE;
    }
    // A descriptor a library opened without close-on-exec (a connection left to a timed-out request) must
    // not stay open in the game for as long as it runs.
    for (const int descriptor : open_descriptors()) {
        if (std::find(inherited_.begin(), inherited_.end(), descriptor) == inherited_.end()) {
            ::fcntl(descriptor, F_SETFD, ::fcntl(descriptor, F_GETFD) | FD_CLOEXEC);
        }
    }
    return replace_with_game(command, dll_overrides);
}

void GameStart::decline() const
{
    if (launcher_channel_) {
        send_to_launcher(*launcher_channel_, HandBack{});
    }
}

} // namespace morvane
