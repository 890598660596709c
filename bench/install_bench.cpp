// Installs and restores a nightly package of many files into a game folder that already holds half of
// them, and reports the time of each step and peak memory.
// Usage: install_bench [files, default 2000] [KiB per file, default 64]
#include <cstdlib>
#include <iostream>
#include <string>

#include "bench/resource_usage.h"
#include "install/nightly_install.h"
#include "install/nightly_restore.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_builder.h"

int main(int argc, char** argv)
{
    using namespace morvane;
    const int files = argc > 1 ? std::stoi(argv[1]) : 2000;
    const std::size_t file_size = (argc > 2 ? std::stoul(argv[2]) : 64) * 1024;

    testing::TempDir dir;
    const auto game = dir.make_dir("game");
    // A top-level file keeps "natives" in the relative paths, so half the package overwrites game files.
    std::vector<testing::ZipEntry> package{{"readme.txt", "bench package"}};
    for (int i = 0; i < files; ++i) {
        const auto name = "natives/x64/part" + std::to_string(i / 100) + "/file" + std::to_string(i) + ".pak";
        package.push_back({name, std::string(file_size, static_cast<char>('a' + i % 26))});
        if (i % 2 == 0) {
            dir.write_file(std::filesystem::path("game") / name, "original");
        }
    }
    testing::LocalHttpServer server;
    server.serve_bytes("/Morvane.zip", testing::build_zip(package));
    server.serve_bytes("/VR.zip", testing::build_zip({{"openvr_api.dll", "vr"}, {"openxr_loader.dll", "xr"}}));

    NightlyRelease release;
    release.tag_name = "bench";
    for (const auto* name : {"Morvane.zip", "VR.zip"}) {
        release.assets[name].name = name;
        release.assets[name].download_url = server.url(std::string("/") + name);
    }

    const double baseline = bench::peak_rss_mib(); // the archives above are the fixture's, held in memory
    bench::Stopwatch install_watch;
    const auto manifest = backup_and_install("RE4", release, game);
    const double install_seconds = install_watch.seconds();
    bench::Stopwatch restore_watch;
    restore_previous_install("RE4", game);
    const double restore_seconds = restore_watch.seconds();

    std::cout << files << " files of " << file_size / 1024 << " KiB: install " << install_seconds << " s ("
              << manifest["overwritten_files"].size() << " backed up, " << manifest["new_files"].size()
              << " new), restore " << restore_seconds << " s; peak memory " << baseline << " MiB before, "
              << bench::peak_rss_mib() << " MiB after\n";
    return EXIT_SUCCESS;
}
