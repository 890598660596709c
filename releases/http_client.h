// The one HTTPS client of the updater: JSON requests to the release service and streamed downloads.
// Safe to use from several threads at once; every call uses its own connection handle.
// Every address, the first and each redirect target, must be HTTPS; plain HTTP is spoken only to this
// computer (127.0.0.0/8, ::1, localhost), and an address that breaks the rule is refused before any
// connection to it is made.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/json/json_document.h"

namespace morvane {

// Limits on connecting and on each wait for data (an inactivity limit, not one on the whole transfer).
// A wait for data lasts until the response has moved forward by STALL_PROGRESS_BYTES or has ended, so a
// server that trickles a few bytes at a time is still waited on, and times out like a silent one.
struct HttpTimeouts {
    std::chrono::milliseconds connect;
    std::chrono::milliseconds inactivity;
};
inline constexpr HttpTimeouts GITHUB_REQUEST_TIMEOUTS{std::chrono::seconds(30), std::chrono::seconds(30)};
inline constexpr HttpTimeouts DOWNLOAD_TIMEOUTS{std::chrono::seconds(60), std::chrono::seconds(60)};
inline constexpr std::uint64_t STALL_PROGRESS_BYTES = 1024;

// The largest document github_request reads; a release list is a few hundred kilobytes at most.
inline constexpr std::uint64_t GITHUB_DOCUMENT_LIMIT = 16 * 1024 * 1024;

// Bytes received so far and the full size when the server announced it.
using DownloadProgress = std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;

// One GET with the release service's headers; returns the parsed JSON body. Throws HttpStatusError
// for a final status outside 200-299 and std::runtime_error with a readable description otherwise,
// among them a body larger than GITHUB_DOCUMENT_LIMIT, which is refused as soon as it is announced or
// has grown past the limit.
Json github_request(const std::string& url, const HttpTimeouts& timeouts = GITHUB_REQUEST_TIMEOUTS);

// Streams the body of `url` into `dest_path`. An HTTP status failure is raised before the file is
// created. `progress`, when given, is called from the calling thread as data arrives, and also about
// once a second while the transfer waits (with unchanged counts). Whatever `progress` throws ends the
// transfer and leaves download_file unchanged; on every failure the partial file is removed.
void download_file(const std::string& url, const std::filesystem::path& dest_path,
                   const DownloadProgress& progress = {}, const HttpTimeouts& timeouts = DOWNLOAD_TIMEOUTS);

} // namespace morvane
