// The programs behind bench/install_vs_shell.sh, one per subcommand, so the script can time the engine
// and the shell pipeline the same way, each in a process of its own:
//   package_tool make DIR FILES KIB_PER_FILE   writes DIR/assets/{Morvane.zip,VR.zip} (FILES files in all,
//                                              the VR runtime DLL pair among them) and DIR/game, a game
//                                              folder that already holds every second target
//   package_tool serve DIR                     serves DIR's files on 127.0.0.1, prints the base address,
//                                              and runs until it is killed
//   package_tool install BASE_URL GAME         installs the package served at BASE_URL into GAME with the
//                                              engine; prints the peak memory growth of the install in MiB
//   package_tool restore GAME                  restores GAME from the install's restore point; prints the
//                                              peak memory growth of the restore in MiB
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/resource_usage.h"
#include "install/nightly_install.h"
#include "install/nightly_restore.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
using namespace morvane;

// Bytes that compress about as well as game binaries do (roughly to half).
std::string file_content(std::mt19937& random, std::size_t size)
{
    std::string content(size, '\0');
    for (auto& c : content) {
        c = static_cast<char>('a' + random() % 16);
    }
    return content;
}

int make(const fs::path& dir, int files, std::size_t file_size)
{
    std::mt19937 random(20261215);
    std::vector<testing::ZipEntry> morvane{{"readme.txt", "bench package"}};
    std::vector<testing::ZipEntry> vr{{"openvr_api.dll", file_content(random, file_size)},
                                      {"openxr_loader.dll", file_content(random, file_size)}};
    const auto game = dir / "game";
    fs::create_directories(game);
    testing::write_file(game / "openvr_api.dll", file_content(random, file_size)); // the active runtime
    for (int i = 0; i + 3 < files; ++i) {
        const auto name = "natives/x64/part" + std::to_string(i / 100) + "/file" + std::to_string(i) + ".pak";
        morvane.push_back({name, file_content(random, file_size)});
        if (i % 2 == 0) {
            testing::write_file(game / name, file_content(random, file_size));
        }
    }
    fs::create_directories(dir / "assets");
    testing::write_file(dir / "assets/Morvane.zip", testing::build_zip(morvane));
    testing::write_file(dir / "assets/VR.zip", testing::build_zip(vr));
    return EXIT_SUCCESS;
}

int serve(const fs::path& dir)
{
    testing::LocalHttpServer server;
    for (const auto& entry : fs::directory_iterator(dir)) {
        server.serve_file("/" + entry.path().filename().string(), entry.path());
    }
    std::cout << server.base_url() << std::endl;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
}

int install(const std::string& base_url, const fs::path& game)
{
    NightlyRelease release;
    release.tag_name = "bench";
    for (const auto* name : {"Morvane.zip", "VR.zip"}) {
        release.assets[name].name = name;
        release.assets[name].download_url = base_url + "/" + name;
    }
    const double before = bench::peak_rss_mib();
    backup_and_install("RE4", release, game);
    std::cout << bench::peak_rss_mib() - before << std::endl;
    return EXIT_SUCCESS;
}

int restore(const fs::path& game)
{
    const double before = bench::peak_rss_mib();
    restore_previous_install("RE4", game);
    std::cout << bench::peak_rss_mib() - before << std::endl;
    return EXIT_SUCCESS;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "make") {
        return make(args[1], std::stoi(args[2]), std::stoul(args[3]) * 1024);
    }
    if (args.size() == 2 && args[0] == "serve") {
        return serve(args[1]);
    }
    if (args.size() == 3 && args[0] == "install") {
        return install(args[1], args[2]);
    }
    if (args.size() == 2 && args[0] == "restore") {
        return restore(args[1]);
    }
    std::cerr << "usage: package_tool make DIR FILES KIB_PER_FILE | serve DIR | install BASE_URL GAME | restore GAME\n";
    return 2;
}
