// A list of relative paths as UTF-8 texts, kept back to back in one buffer. An install may list a
// hundred thousand files: a std::string each would cost about twice its text, a path object more.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

class PathList {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;
        const_iterator(const PathList* list, std::size_t index) : list_(list), index_(index) {}

        std::string_view operator*() const { return (*list_)[index_]; }
        const_iterator& operator++()
        {
            ++index_;
            return *this;
        }
        const_iterator operator++(int)
        {
            auto before = *this;
            ++index_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

    private:
        const PathList* list_ = nullptr;
        std::size_t index_ = 0;
    };
    using iterator = const_iterator;
    using value_type = std::string_view;

    PathList() = default;
    PathList(std::initializer_list<std::string_view> paths);

    // Room for `count` paths of `text_size` bytes in all, so that a list of known size is never copied
    // while it grows.
    void reserve(std::size_t count, std::size_t text_size);
    void push_back(std::string_view path);

    std::string_view operator[](std::size_t index) const
    {
        const auto begin = index == 0 ? 0 : ends_[index - 1];
        return std::string_view(text_).substr(begin, ends_[index] - begin);
    }
    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    // The bytes of all paths together.
    std::size_t text_size() const { return text_.size(); }

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    bool operator==(const PathList& other) const = default;

private:
    std::string text_;
    std::vector<std::size_t> ends_; // where each path's text ends in `text_`
};

} // namespace morvane
