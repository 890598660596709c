/*
 * Implements AssetHost with a real local server: each host owns its own LocalHttpServer, so its
 * base address carries a port of its own, and every call passes straight through to that server.
 */
#include "tests/support/asset_host.h"

#include "tests/support/http_server.h"

namespace morvane::testing {

struct AssetHost::Impl {
    LocalHttpServer server;
};

AssetHost::AssetHost() : impl_(std::make_unique<Impl>()) {}

AssetHost::~AssetHost() = default;

std::string AssetHost::url(const std::string& path) const
{
    return impl_->server.url(path);
}

void AssetHost::serve_bytes(const std::string& path, std::string bytes)
{
    impl_->server.serve_bytes(path, std::move(bytes));
}

void AssetHost::serve_status(const std::string& path, int status)
{
    impl_->server.serve_status(path, status);
}

std::vector<std::string> AssetHost::requested_paths() const
{
    std::vector<std::string> paths;
    // Only paths are kept from the server's record, in arrival order; headers are dropped.
    for (const auto& request : impl_->server.requests()) {
        paths.push_back(request.path);
    }
    return paths;
}

} // namespace morvane::testing
