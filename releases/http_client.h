// The one HTTPS client of the updater: JSON requests to the release service and streamed downloads.
// Safe to use from several threads at once; every call uses its own connection handle.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/json_file.h"

namespace morvane {

// Limits on connecting and on each wait for data (an inactivity limit, not one on the whole transfer).
struct HttpTimeouts {
    std::chrono::milliseconds connect;
    std::chrono::milliseconds inactivity;
};
inline constexpr HttpTimeouts GITHUB_REQUEST_TIMEOUTS{std::chrono::seconds(30), std::chrono::seconds(30)};
inline constexpr HttpTimeouts DOWNLOAD_TIMEOUTS{std::chrono::seconds(60), std::chrono::seconds(60)};

// Bytes received so far and the full size when the server announced it.
using DownloadProgress = std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;

// One GET with the release service's headers; returns the parsed JSON body. Throws HttpStatusError
// for a final status outside 200-299 and std::runtime_error with a readable description otherwise.
Json github_request(const std::string& url, const HttpTimeouts& timeouts = GITHUB_REQUEST_TIMEOUTS);

// Streams the body of `url` into `dest_path`. An HTTP status failure is raised before the file is
// created. `progress`, when given, is called from the calling thread as data arrives.
void download_file(const std::string& url, const std::filesystem::path& dest_path,
                   const DownloadProgress& progress = {}, const HttpTimeouts& timeouts = DOWNLOAD_TIMEOUTS);

} // namespace morvane
