/*
 * Appends each path's bytes to one buffer and records the buffer's length after it as that path's
 * end offset.
 */
#include "core/path_list.h"

namespace morvane {

PathList::PathList(std::initializer_list<std::string_view> paths)
{
    for (const auto path : paths) {
        push_back(path);
    }
}

void PathList::reserve(std::size_t count, std::size_t text_size)
{
    ends_.reserve(count);
    text_.reserve(text_size);
}

void PathList::push_back(std::string_view path)
{
    text_ += path;
    ends_.push_back(text_.size());
}

} // namespace morvane
