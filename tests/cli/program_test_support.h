// What the tests that run the real program share: a Steam home folder holding RE2, and the newest
// nightly release as GitHub answers for it, served on the local HTTP server.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/http_server.h"

namespace morvane::testing {

// Writes the native client's Steam folder below `home` with RE2 installed, run through Proton (its prefix
// lies in compatdata), holding game.exe and the VR runtime's openvr_api.dll "openvr 0". Returns the
// game's folder.
std::filesystem::path write_steam_home_with_re2(const std::filesystem::path& home);

inline const std::string LATEST_RELEASE_PATH = "/repos/keldrith/Morvane-nightly/releases/latest";

// The archives of the release "nightly-1" by name: Morvane.zip (dinput8.dll "morvane 1") and VR.zip
// (openvr_api.dll "openvr 1", openxr_loader.dll "openxr 1"), the same bytes at every call.
std::map<std::string, std::string> nightly_1_archives();

// Serves the release "nightly-1" at LATEST_RELEASE_PATH, with its archives under /download/.
void serve_nightly_1(LocalHttpServer& server);

} // namespace morvane::testing
