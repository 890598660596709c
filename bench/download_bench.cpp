// Streams a large asset from a local server to disk and reports throughput and peak memory.
// Goal: memory does not grow with the asset's size (downloads are never held in memory whole).
// Usage: download_bench [MiB, default 512]
#include <cstdlib>
#include <iostream>
#include <string>

#include <httplib.h>

#include "bench/resource_usage.h"
#include "releases/http_client.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"

int main(int argc, char** argv)
{
    using namespace morvane;
    const std::size_t mebibytes = argc > 1 ? std::stoul(argv[1]) : 512;
    const std::size_t total = mebibytes * 1024 * 1024;

    testing::LocalHttpServer server;
    server.serve("/asset.zip", [total](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(total, "application/octet-stream",
                                      [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                          static const std::string block(64 * 1024, 'm');
                                          const auto size = std::min(length, block.size());
                                          (void)offset;
                                          return sink.write(block.data(), size);
                                      });
    });
    testing::TempDir dir;

    const double baseline = bench::peak_rss_mib();
    bench::Stopwatch watch;
    download_file(server.url("/asset.zip"), dir / "asset.zip");
    const double seconds = watch.seconds();

    std::cout << "downloaded " << mebibytes << " MiB in " << seconds << " s (" << mebibytes / seconds
              << " MiB/s)\npeak memory: " << baseline << " MiB before, " << bench::peak_rss_mib() << " MiB after\n";
    return std::filesystem::file_size(dir / "asset.zip") == total ? EXIT_SUCCESS : EXIT_FAILURE;
}
