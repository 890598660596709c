#include "launcher/argument_array.h"

namespace morvane {

std::vector<char*> argument_array(const std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (const std::string& text : texts) {
        // exec and posix_spawn take char* for historical reasons and write nothing through them.
        pointers.push_back(const_cast<char*>(text.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace morvane
