// The Wine override that makes a game under Proton load the package's dinput8.dll before its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morvane {

inline constexpr std::string_view DLL_OVERRIDE_VARIABLE = "WINEDLLOVERRIDES";
inline constexpr std::string_view DINPUT8_OVERRIDE = "dinput8=n,b";

// The value WINEDLLOVERRIDES should have, given the one already set (none when unset): "dinput8=n,b"
// added after the entries already there, or the value unchanged when one of its entries already names
// dinput8, whatever it asks for it.
std::string with_dinput8_override(const std::optional<std::string>& current);

// with_dinput8_override() of the value in this process's environment.
std::string environment_with_dinput8_override();

} // namespace morvane
