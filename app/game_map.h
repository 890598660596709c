// A small map from game key to value that keeps the order in which keys were added, which is the
// catalogue order everywhere the window fills one.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvane {

template <typename Value> class GameMap {
public:
    using Entry = std::pair<std::string, Value>;

    // The value of the key, or null when the key has none.
    Value* find(std::string_view key)
    {
        for (auto& entry : entries_) {
            if (entry.first == key) {
                return &entry.second;
            }
        }
        return nullptr;
    }
    const Value* find(std::string_view key) const { return const_cast<GameMap*>(this)->find(key); }

    bool contains(std::string_view key) const { return find(key) != nullptr; }

    // Replaces the value of a known key in place; a new key goes to the end.
    void insert_or_assign(std::string_view key, Value value)
    {
        if (auto* existing = find(key)) {
            *existing = std::move(value);
        } else {
            entries_.emplace_back(std::string(key), std::move(value));
        }
    }

    void erase(std::string_view key)
    {
        std::erase_if(entries_, [key](const Entry& entry) { return entry.first == key; });
    }

    void clear() { entries_.clear(); }
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }

    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};

} // namespace morvane
