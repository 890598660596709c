// The release service's list of the renderer's releases: the body parsed as the client parses it, then
// searched for the renderer package. Invariants: a list is refused or a release chosen, and the chosen
// release carries an asset that qualifies by its own name, tag and title, and a page to open.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/json/json_parse.h"
#include "fuzz_support.h"
#include "releases/fennick_release.h"

using namespace morvane;

namespace {

std::string text_or_empty(const Json& value)
{
    return value.is_string() ? value.get<std::string>() : std::string();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto document = parse_json_text(fuzz::as_text(data, size));
    if (!document) {
        return 0;
    }
    try {
        const auto release = fennick_release_from_json(*document);
        if (!is_probable_fennick_asset(text_or_empty(release.asset.name), text_or_empty(release.tag_name),
                                       text_or_empty(release.release_name))) {
            fuzz::fail("the chosen release's asset qualifies");
        }
        if (release.html_url.empty()) {
            fuzz::fail("the chosen release has a page to open");
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
