// The Steam client's libraryfolders.vdf and appmanifest_{appid}.acf as the scan reads them. Invariants:
// neither reader throws, and the quoted-value search finds exactly what the regular expression
// `"key"\s*"([^"]+)"` with the case-insensitive flag finds, on texts short enough for std::regex.
#include <cstdint>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "steam/steam_scan.h"
#include "steam/steam_text.h"

using namespace morvane;

namespace {

// std::regex recurses once per character of a value; longer texts would exhaust its stack, not ours.
constexpr std::size_t REGEX_TEXT_LIMIT = 1024;

std::vector<std::string> regex_values(const std::string& text, const std::regex& pattern)
{
    std::vector<std::string> values;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
        values.push_back((*it)[1].str());
    }
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto file = fuzz::scratch_folder() / "steamapps" / "libraryfolders.vdf";
    fuzz::write_file(file, fuzz::as_text(data, size));
    parse_libraryfolders_vdf(file);
    parse_installdir_from_manifest(file);

    const auto text = read_steam_text(file);
    if (!text) {
        fuzz::fail("a regular file is read as text");
    }
    if (text->size() <= REGEX_TEXT_LIMIT) {
        static const std::regex path_pattern("\"path\"\\s*\"([^\"]+)\"", std::regex::icase);
        static const std::regex installdir_pattern("\"installdir\"\\s*\"([^\"]+)\"", std::regex::icase);
        for (const auto& [key, pattern] :
             {std::pair{"path", &path_pattern}, std::pair{"installdir", &installdir_pattern}}) {
            if (find_quoted_values(*text, key) != regex_values(*text, *pattern)) {
                fuzz::fail("the quoted-value search finds what the regular expression finds", *text);
            }
        }
    }
    return 0;
}
