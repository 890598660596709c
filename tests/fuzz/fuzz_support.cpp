/*
 * Helpers shared by the fuzzers. They provide a scratch folder made once per process and removed
 * at exit, a view of the raw input as text, a file writer that checks its flush, and fail, which
 * reports a broken invariant and aborts so the fuzzer records the input.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace morvane::fuzz {

namespace fs = std::filesystem;

namespace {

fs::path make_scratch_folder()
{
    std::error_code error;
    // /dev/shm is preferred when it exists. The error_code overload makes a missing /dev/shm
    // simply false instead of throwing.
    const fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "morvane-fuzz-XXXXXX").string();
    // mkdtemp replaces the six X's in place and creates the folder; without it the fuzzer has
    // nowhere to write, so it aborts.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    return pattern;
}

struct ScratchFolder {
    fs::path path = make_scratch_folder();
    ~ScratchFolder()
    {
        std::error_code ignored;
        // Errors are ignored so that removal at exit never throws.
        fs::remove_all(path, ignored);
    }
};

} // namespace

const fs::path& scratch_folder()
{
    // Created on the first call and destroyed at program exit, so every call shares one folder.
    static const ScratchFolder folder;
    return folder.path;
}

std::string_view as_text(const std::uint8_t* data, std::size_t size)
{
    // An empty input gives an empty view without using data.
    return size == 0 ? std::string_view{} : std::string_view(reinterpret_cast<const char*>(data), size);
}

void write_file(const fs::path& path, std::string_view bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The flush reports whether the buffered bytes actually reached the file.
    if (!out.flush()) {
        fail("the input could be written to the scratch folder", path.string());
    }
}

void reset_folder(const fs::path& folder)
{
    fs::remove_all(folder);
    fs::create_directories(folder);
}

void fail(std::string_view invariant, std::string_view detail)
{
    // The views need not end in NUL, so their lengths are passed with %.*s.
    std::fprintf(stderr, "\nINVARIANT BROKEN: %.*s\n", static_cast<int>(invariant.size()), invariant.data());
    if (!detail.empty()) {
        std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size()), detail.data());
    }
    std::abort();
}

} // namespace morvane::fuzz
