// The release service's answer for the latest nightly release: the body parsed as the client parses it,
// then read as a release. Invariants: a body is refused or read, and a release read holds only the
// package's assets, each under its own name.
#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "core/catalogue.h"
#include "core/json/json_parse.h"
#include "fuzz_support.h"
#include "releases/nightly_release.h"

using namespace morvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto document = parse_json_text(fuzz::as_text(data, size));
    if (!document) {
        return 0;
    }
    try {
        const auto release = nightly_release_from_json(*document);
        for (const auto& [name, asset] : release.assets) {
            if (std::find(NIGHTLY_PACKAGE_ASSETS.begin(), NIGHTLY_PACKAGE_ASSETS.end(), name) ==
                    NIGHTLY_PACKAGE_ASSETS.end() ||
                asset.name != name) {
                fuzz::fail("a release holds only the package's assets, each under its own name", name);
            }
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
