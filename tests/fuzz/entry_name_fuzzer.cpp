// Cleaning an archive entry's stored name into the relative path it is written to. Invariants: only a
// name holding a control character is refused; the result is relative and stays below the extraction
// folder (no root, drive, empty, "." or ".." component), no component holds a character Windows forbids
// in a file name or ends in a dot or a space, a result that is not empty passes the rule restores and
// recovery check recorded paths by, and cleaning is stable: the cleaned name, stored again, cleans to
// itself.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/paths.h"
#include "core/relative_path_rule.h"
#include "core/text.h"
#include "fuzz_support.h"
#include "install/archive/entry_name.h"

using namespace morvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto stored = fuzz::as_text(data, size);
    std::filesystem::path cleaned;
    try {
        cleaned = clean_archive_entry_name(stored);
    } catch (const RefusedEntryName&) {
        if (std::none_of(stored.begin(), stored.end(), [](char c) { return is_control_character(c); })) {
            fuzz::fail("only a name holding a control character is refused", stored);
        }
        return 0;
    }
    if (!cleaned.empty() && !is_inside_game_folder(path_to_utf8(cleaned))) {
        fuzz::fail("a cleaned name passes the rule a restore checks recorded paths by", stored);
    }
    if (cleaned.has_root_name() || cleaned.has_root_directory()) {
        fuzz::fail("a cleaned name is relative", stored);
    }
    for (const auto& part : cleaned) {
        const auto component = path_to_utf8(part);
        if (component.empty() || component == "." || component == "..") {
            fuzz::fail("a cleaned name has no empty, \".\" or \"..\" component", stored);
        }
        if (component.find_first_of(":<>|\"?*/\\") != std::string::npos) {
            fuzz::fail("a cleaned component holds no separator or character Windows forbids", stored);
        }
        if (component.back() == '.' || component.back() == ' ') {
            fuzz::fail("a cleaned component ends in neither a dot nor a space", stored);
        }
    }
    if (clean_archive_entry_name(path_to_utf8(cleaned)) != cleaned) {
        fuzz::fail("cleaning a cleaned name changes nothing", stored);
    }
    return 0;
}
