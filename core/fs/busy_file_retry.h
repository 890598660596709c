// Windows refuses to replace, rename or delete a file for a moment while another program (a virus
// scanner, the search indexer, a sync client) holds it open. File operations that meet such a refusal
// are tried again for a short while before their failure is reported.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <span>

namespace morvane {

// The waits between tries: short at first, about two seconds in all.
inline constexpr std::array<std::chrono::milliseconds, 9> BUSY_FILE_WAITS = {
    std::chrono::milliseconds(10),  std::chrono::milliseconds(20),  std::chrono::milliseconds(40),
    std::chrono::milliseconds(80),  std::chrono::milliseconds(150), std::chrono::milliseconds(300),
    std::chrono::milliseconds(450), std::chrono::milliseconds(450), std::chrono::milliseconds(500)};

// Whether a Win32 error code says that someone else holds the file: access denied, a sharing or a
// lock violation.
bool is_busy_file_error(unsigned long error);

// Runs `attempt`, which returns 0 on success or the Win32 error code of its failure, until it succeeds,
// fails otherwise than with a busy file, or `waits` run out; `wait` is called with each wait between two
// tries. Returns the result of the last try.
unsigned long retry_while_busy(const std::function<unsigned long()>& attempt,
                               std::span<const std::chrono::milliseconds> waits,
                               const std::function<void(std::chrono::milliseconds)>& wait);

// The same with BUSY_FILE_WAITS, sleeping through each wait.
unsigned long retry_while_busy(const std::function<unsigned long()>& attempt);

} // namespace morvane
