// The new file beside a target that an AtomicFileWriter fills; each platform's file defines it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace morvane {

// Every platform names the file ".{target's name}.{…}.tmp", so what a killed writer left is known by
// its name alone.
bool is_temporary_file_name(const std::filesystem::path& name);

class TemporaryFile {
public:
    // Creates a new file of this process beside `target`, under a name no other writer uses.
    explicit TemporaryFile(const std::filesystem::path& target);
    // Closes the file, and removes it unless it was kept.
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    void write_all(std::string_view content);
    // Flushes the content to the disk and closes the file.
    void flush_and_close();
    // The file was renamed into place: it is no longer removed.
    void keep() { kept_ = true; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::intptr_t handle_ = -1; // a file descriptor, or a Windows HANDLE
    bool open_ = false;
    bool kept_ = false;
};

} // namespace morvane
