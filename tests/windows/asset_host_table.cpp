#include "tests/support/asset_host.h"

#include <atomic>

#include "tests/windows/served_table.h"

namespace morvane::testing {

struct AssetHost::Impl {
    // The address shape of the local HTTP server, with a port of its own for each host.
    std::string base_url;
};

AssetHost::AssetHost() : impl_(std::make_unique<Impl>())
{
    static std::atomic<int> next_port{1024};
    impl_->base_url = "http://127.0.0.1:" + std::to_string(next_port++);
}

AssetHost::~AssetHost()
{
    forget_table_addresses(impl_->base_url + "/");
}

std::string AssetHost::url(const std::string& path) const
{
    return impl_->base_url + path;
}

void AssetHost::serve_bytes(const std::string& path, std::string bytes)
{
    serve_from_table(url(path), std::move(bytes));
}

void AssetHost::serve_status(const std::string& path, int status)
{
    serve_from_table(url(path), "", status);
}

std::vector<std::string> AssetHost::requested_paths() const
{
    std::vector<std::string> paths;
    for (const auto& address : table_requests(impl_->base_url + "/")) {
        paths.push_back(address.substr(impl_->base_url.size()));
    }
    return paths;
}

} // namespace morvane::testing
