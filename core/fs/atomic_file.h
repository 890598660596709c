// Replacing a file's whole content so that it holds either the old or the new bytes, never a mix.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

namespace morvane {

// A file's new content, written piece by piece into a new temporary file beside the target, then
// flushed to the disk and renamed over the target by commit(). Until then the target keeps its old
// content; a writer destroyed without a commit removes its temporary file. Every failure is raised as
// std::filesystem::filesystem_error.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::filesystem::path target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(std::string_view bytes);
    void commit();

private:
    std::filesystem::path target_;
    std::unique_ptr<class TemporaryFile> temporary_;
};

// Writes `content` to a new temporary file beside `target`, flushes it to the disk and renames it over
// `target`. On failure the temporary file is removed, `target` keeps its old content, and the error is
// raised as std::filesystem::filesystem_error.
inline void replace_file_atomically(const std::filesystem::path& target, std::string_view content)
{
    AtomicFileWriter file(target);
    file.write(content);
    file.commit();
}

} // namespace morvane
