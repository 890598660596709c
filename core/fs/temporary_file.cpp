/*
 * Recognises leftover temporaries by name alone: a leading ".", a trailing ".tmp" and something
 * between, so ".a.tmp" matches and "..tmp" does not.
 */
#include "core/fs/temporary_file.h"

#include "core/paths.h"

namespace morvane {

bool is_temporary_file_name(const std::filesystem::path& name)
{
    const std::string text = path_to_utf8(name);
    return text.size() > 5 && text.starts_with(".") && text.ends_with(".tmp");
}

} // namespace morvane
