#include "steam/steam_scan.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <system_error>
#include <unordered_set>

#include "core/catalogue.h"
#include "core/fs/entry_status.h"
#include "core/paths.h"
#include "core/text.h"
#include "steam/steam_text.h"

namespace morvane {

namespace {

struct RegistryValue {
    RegistryHive hive;
    std::string_view key;
    std::string_view value_name;
};

// Where the Steam client records its folder, in the order they are tried.
constexpr std::array<RegistryValue, 3> STEAM_REGISTRY_VALUES = {{
    {RegistryHive::current_user, "Software\\Valve\\Steam", "SteamPath"},
    {RegistryHive::local_machine, "Software\\Valve\\Steam", "InstallPath"},
    {RegistryHive::local_machine, "SOFTWARE\\WOW6432Node\\Valve\\Steam", "InstallPath"},
}};

// A path with a NUL byte names nothing: the system would look only at the part before it.
bool is_existing_directory(const fs::path& path)
{
    if (path.native().find(fs::path::value_type{}) != fs::path::string_type::npos) {
        return false;
    }
    std::error_code error;
    return is_folder(path, error);
}

// libraryfolders.vdf stores every backslash doubled; no other escape is undone.
std::string collapse_backslash_pairs(std::string_view text)
{
    std::string collapsed;
    collapsed.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        collapsed += text[i];
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            ++i;
        }
    }
    return collapsed;
}

std::optional<fs::path> steam_path_from_registry(const RegistryReader& registry)
{
    for (const auto& source : STEAM_REGISTRY_VALUES) {
        const auto value = registry.read_string(source.hive, source.key, source.value_name);
        if (!value || value->empty()) {
            continue;
        }
        const auto path = path_from_utf8(*value);
        if (is_existing_directory(path)) {
            return normalize_path(path);
        }
    }
    return std::nullopt;
}

// The first existing root that holds a library list, else the first existing root: an empty folder a
// client left behind (an empty ~/.local/share/Steam beside Flatpak's Steam) loses to the one in use.
std::optional<fs::path> steam_path_from_fallback_roots(const std::vector<fs::path>& roots)
{
    std::vector<fs::path> existing;
    std::copy_if(roots.begin(), roots.end(), std::back_inserter(existing), is_existing_directory);
    if (existing.empty()) {
        return std::nullopt;
    }
    const auto with_library = std::find_if(existing.begin(), existing.end(), [](const fs::path& root) {
        std::error_code error;
        return is_file(root / "steamapps" / "libraryfolders.vdf", error);
    });
    const fs::path& root = with_library != existing.end() ? *with_library : existing.front();
    // ~/.steam/steam is a link to the client's real folder, which libraryfolders.vdf lists again;
    // resolved, the two fold into one library.
    std::error_code error;
    const auto resolved = resolved_path(root, error);
    return normalize_path(error ? root : resolved);
}

} // namespace

std::optional<fs::path> get_steam_path(const SteamEnvironment& environment)
{
    if (environment.registry) {
        return steam_path_from_registry(*environment.registry);
    }
    return steam_path_from_fallback_roots(environment.fallback_roots);
}

std::vector<fs::path> parse_libraryfolders_vdf(const fs::path& vdf_path)
{
    std::vector<fs::path> libraries;
    const auto text = read_steam_text(vdf_path);
    if (!text) {
        return libraries;
    }
    for (const auto& value : find_quoted_values(*text, "path")) {
        const auto path = path_from_utf8(collapse_backslash_pairs(value));
        if (is_existing_directory(path)) {
            libraries.push_back(normalize_path(path));
        }
    }
    return libraries;
}

std::vector<fs::path> get_library_paths(const SteamEnvironment& environment)
{
    const auto steam_root = get_steam_path(environment);
    if (!steam_root) {
        return {};
    }
    std::vector<fs::path> candidates{*steam_root};
    for (auto& listed : parse_libraryfolders_vdf(*steam_root / "steamapps" / "libraryfolders.vdf")) {
        const bool already_listed = std::any_of(candidates.begin(), candidates.end(), [&](const fs::path& candidate) {
            return candidate.native() == listed.native();
        });
        if (!already_listed) {
            candidates.push_back(std::move(listed));
        }
    }

    // The first spelling wins, so the Steam folder keeps the letter case of its source.
    std::vector<fs::path> libraries;
    std::unordered_set<std::string> accepted_lowered;
    for (auto& candidate : candidates) {
        auto lowered = ascii_lower(path_to_utf8(candidate));
        if (accepted_lowered.count(lowered) == 0 && is_existing_directory(candidate)) {
            accepted_lowered.insert(std::move(lowered));
            libraries.push_back(std::move(candidate));
        }
    }
    return libraries;
}

std::optional<std::string> parse_installdir_from_manifest(const fs::path& manifest_path)
{
    const auto text = read_steam_text(manifest_path);
    if (!text) {
        return std::nullopt;
    }
    auto values = find_quoted_values(*text, "installdir");
    if (values.empty()) {
        return std::nullopt;
    }
    return std::move(values.front());
}

std::optional<fs::path> detect_game_path(std::string_view appid, const std::vector<fs::path>& library_paths)
{
    const auto manifest_name = path_from_utf8("appmanifest_" + std::string(appid) + ".acf");
    for (const auto& library : library_paths) {
        const auto steamapps = library / "steamapps";
        const auto install_dir = parse_installdir_from_manifest(steamapps / manifest_name);
        if (!install_dir) {
            continue;
        }
        const auto common = normalize_path(steamapps / "common");
        const auto candidate = normalize_path(common / path_from_utf8(*install_dir));
        // The manifest is outside data: a name that leads out of the common folder, or to it, is no game.
        if (candidate == common || !is_within(common, candidate)) {
            continue;
        }
        if (is_existing_directory(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::optional<fs::path> detect_game_path(std::string_view appid, const SteamEnvironment& environment)
{
    return detect_game_path(appid, get_library_paths(environment));
}

DetectedPaths detect_all_games(const SteamEnvironment& environment)
{
    const auto libraries = get_library_paths(environment);
    DetectedPaths detected;
    detected.reserve(GAME_APPIDS.size());
    for (const auto& game : GAME_APPIDS) {
        detected.emplace_back(std::string(game.key), detect_game_path(game.appid, libraries));
    }
    return detected;
}

} // namespace morvane
