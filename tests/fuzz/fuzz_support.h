// What every fuzz target shares: a scratch folder of the fuzzing process's own, the input written to a
// file there (the parsers under test read files, as they do in the program), and the way a broken
// invariant is reported so that libFuzzer keeps the input that broke it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace morvane::fuzz {

// Created at the first call and removed when the process exits. It lies in /dev/shm where that exists,
// so the many small writes of a run never reach a disk.
const std::filesystem::path& scratch_folder();

std::string_view as_text(const std::uint8_t* data, std::size_t size);

// Writes the bytes to the file, replacing it, creating its folders.
void write_file(const std::filesystem::path& path, std::string_view bytes);

// Empties the folder, creating it when missing.
void reset_folder(const std::filesystem::path& folder);

// Reports the broken invariant and aborts: libFuzzer then saves the input as a crash.
[[noreturn]] void fail(std::string_view invariant, std::string_view detail = {});

} // namespace morvane::fuzz
