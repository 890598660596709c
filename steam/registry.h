// Read-only access to string values of the platform registry, where the platform has one.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace morvane {

enum class RegistryHive { current_user, local_machine };

class RegistryReader {
public:
    virtual ~RegistryReader() = default;

    // The UTF-8 text of a string value under `key`, or none when the key or the value is missing, the
    // value is not a string, or reading fails. Never throws; safe to call from several threads at once.
    virtual std::optional<std::string> read_string(RegistryHive hive, std::string_view key,
                                                   std::string_view value_name) const = 0;
};

// The registry of the running platform in the process's default view, or null where there is none.
std::unique_ptr<RegistryReader> open_platform_registry();

} // namespace morvane
