// Comparing file names the way Windows does, without regard to letter case in any script.
#pragma once

#include <string>
#include <string_view>

namespace morvane {

// The UTF-8 text with every character replaced by its Unicode simple case folding (one character for
// one, as CaseFolding.txt's statuses C and S give it), so that "Ä.dll" and "ä.dll", or "Σ" and "ς",
// give the same text; the dotless "ı" folds to "i", as NTFS takes them for one name. Bytes that are not
// well-formed UTF-8 are kept as they are.
std::string fold_case(std::string_view utf8);

} // namespace morvane
