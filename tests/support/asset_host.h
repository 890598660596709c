// Where the tests put what the updater downloads: the local HTTP server, or, in a build without the
// libcurl client (the Windows lane), an in-process table that answers the HTTP client's calls in its
// place. Each host has its own base address, so the hosts of different tests never share a route.
// Unknown paths answer 404.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace morvane::testing {

class AssetHost {
public:
    AssetHost();
    ~AssetHost();
    AssetHost(const AssetHost&) = delete;
    AssetHost& operator=(const AssetHost&) = delete;

    // The host's base address followed by `path`, which starts with "/".
    std::string url(const std::string& path) const;
    void serve_bytes(const std::string& path, std::string bytes);
    void serve_status(const std::string& path, int status);

    // The paths requested so far, in order.
    std::vector<std::string> requested_paths() const;
    std::size_t request_count(const std::string& path) const
    {
        const auto paths = requested_paths();
        return static_cast<std::size_t>(std::count(paths.begin(), paths.end(), path));
    }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace morvane::testing
