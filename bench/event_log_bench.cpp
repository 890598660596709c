// Reads the newest launch of each game from a large event log, as status and the window's start do, and
// reports the time and peak memory for two logs: every game launched near the log's end (only its end is
// read), and a game never launched (the whole log is read).
// Goal: the first takes well under a millisecond whatever the log's size; the second grows with the size
// at the speed of a sequential read, with memory that does not grow with it.
// Usage: event_log_bench [MiB of older lines, default 64]
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "bench/resource_usage.h"
#include "commands/launch_history.h"
#include "core/catalogue.h"
#include "tests/support/temp_dir.h"

int main(int argc, char** argv)
{
    using namespace morvane;
    const std::size_t mebibytes = argc > 1 ? std::stoul(argv[1]) : 64;
    testing::TempDir dir;
    const auto write_log = [&](const std::string& name, std::size_t launched_games) {
        std::ofstream out(dir / name, std::ios::binary);
        const std::string check = "[2026-01-02 03:04:05] | check | RE2 | asset=Morvane.zip + VR.zip | "
                                  "release=nightly-7 | result=update_available\n";
        for (std::size_t written = 0; written < mebibytes * 1024 * 1024; written += check.size()) {
            out << check;
        }
        for (std::size_t game = 0; game < launched_games; ++game) {
            out << "[2026-01-03 10:00:00] | launch | " << GAME_KEYS[game]
                << " | reason=GitHub did not answer in time. | result=not_updated\n"
                << check;
        }
        return dir / name;
    };
    bool found_all = true;
    for (const auto& [name, games] : {std::pair{"every game launched", GAME_KEYS.size()},
                                      std::pair{"one game never launched", GAME_KEYS.size() - 1}}) {
        const auto file = write_log(std::string(name) + ".log", games);
        const double baseline = bench::peak_rss_mib();
        bench::Stopwatch watch;
        const auto launches = read_last_launches(file);
        const double seconds = watch.seconds();
        std::cout << name << ": " << launches.size() << " games' last launches from " << mebibytes
                  << " MiB of older lines in " << seconds * 1000 << " ms; peak memory " << baseline << " MiB before, "
                  << bench::peak_rss_mib() << " MiB after\n";
        found_all = found_all && launches.size() == games;
    }
    return found_all ? EXIT_SUCCESS : EXIT_FAILURE;
}
