#include "tests/support/asset_host.h"

#include <functional>
#include <mutex>

#include <gtest/gtest.h>

#include "tests/windows/served_table.h"

namespace morvane::testing {

namespace {

// The local HTTP server's address shape, with a port that follows from the running test's name and the
// host's place among that test's hosts. Hosts never share addresses, and a crash test's child, which
// runs the same test in a program of its own, serves its archives where its parent's install record
// says they came from.
std::string next_base_url()
{
    static std::mutex mutex;
    static std::string current_test;
    static std::size_t hosts_of_test = 0;
    const std::lock_guard lock(mutex);
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto name = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : std::string();
    if (name != current_test) {
        current_test = name;
        hosts_of_test = 0;
    }
    const auto port = 1024 + std::hash<std::string>{}(name) % 60000 + hosts_of_test++;
    return "http://127.0.0.1:" + std::to_string(port);
}

} // namespace

struct AssetHost::Impl {
    std::string base_url = next_base_url();
};

AssetHost::AssetHost() : impl_(std::make_unique<Impl>()) {}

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
