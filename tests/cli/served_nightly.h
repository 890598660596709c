// The newest nightly release as GitHub answers for it, served on the local HTTP server, for the tests
// that run the real program against it.
#pragma once

#include <map>
#include <string>

#include "tests/support/http_server.h"

namespace morvane::testing {

inline const std::string LATEST_RELEASE_PATH = "/repos/keldrith/Morvane-nightly/releases/latest";

// The archives of the release "nightly-1" by name: Morvane.zip (dinput8.dll "morvane 1") and VR.zip
// (openvr_api.dll "openvr 1", openxr_loader.dll "openxr 1"), the same bytes at every call.
std::map<std::string, std::string> nightly_1_archives();

// Serves the release "nightly-1" at LATEST_RELEASE_PATH, with its archives under /download/.
void serve_nightly_1(LocalHttpServer& server);

} // namespace morvane::testing
