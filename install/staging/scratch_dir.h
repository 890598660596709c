// The private scratch folder of one install call: downloaded archives and their extraction folders.
#pragma once

#include <filesystem>

namespace morvane {

// A new, uniquely named folder in `parent` (by default the temporary-files directory), removed with
// everything in it when the object goes away, however the call that made it ends.
class ScratchDir {
public:
    ScratchDir();
    explicit ScratchDir(const std::filesystem::path& parent);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace morvane
