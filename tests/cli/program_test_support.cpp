/*
 * Builds the shared fixtures for tests of the real program: a Steam folder tree under a scratch
 * home, and a GitHub-style latest-release answer whose asset URLs point back at archives served by
 * the same local server.
 */
#include "tests/cli/program_test_support.h"

#include "core/json/json_document.h"
#include "tests/steam/steam_test_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_builder.h"

namespace morvane::testing {

std::filesystem::path write_steam_home_with_re2(const std::filesystem::path& home)
{
    const auto steamapps = home / ".local" / "share" / "Steam" / "steamapps";
    write_file(steamapps / "appmanifest_883710.acf", app_manifest("883710", "RE2"));
    std::filesystem::create_directories(steamapps / "compatdata" / "883710");
    const auto game = steamapps / "common" / "RE2";
    write_file(game / "game.exe", "game");
    write_file(game / "openvr_api.dll", "openvr 0");
    return game;
}

std::map<std::string, std::string> nightly_1_archives()
{
    return {
        {"Morvane.zip", build_zip({{"dinput8.dll", "morvane 1"}})},
        {"VR.zip", build_zip({{"openvr_api.dll", "openvr 1"}, {"openxr_loader.dll", "openxr 1"}})},
    };
}

void serve_nightly_1(LocalHttpServer& server)
{
    Json assets = Json::array();
    // Each asset's size is the length of the archive bytes it names, and its URL is the path
    // served just below, so the listing and the download agree.
    for (const auto& [name, bytes] : nightly_1_archives()) {
        assets.push_back({{"name", name},
                          {"size", bytes.size()},
                          {"updated_at", "2026-01-01T00:00:00Z"},
                          {"digest", nullptr},
                          {"browser_download_url", server.url("/download/" + name)}});
        server.serve_bytes("/download/" + name, bytes);
    }
    // The release is serialized with dump() and served as text at LATEST_RELEASE_PATH, the path
    // the fixture's api_url names.
    server.serve_json(LATEST_RELEASE_PATH, Json{{"name", "Nightly 1"},
                                                {"tag_name", "nightly-1"},
                                                {"published_at", "2026-01-02T03:04:05Z"},
                                                {"html_url", server.url("/releases/tag/nightly-1")},
                                                {"assets", assets}}
                                               .dump());
}

} // namespace morvane::testing
