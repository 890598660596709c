// The fixed catalogue: every value the updater knows before it looks at the machine or the network.
#pragma once

#include <array>
#include <string_view>

namespace morvane {

inline constexpr std::string_view APP_TITLE = "Morvane Nightly Updater";
inline constexpr std::string_view STATE_FILE = "morvane_updater_state.json";
inline constexpr std::string_view EVENT_LOG_FILE = "morvane_updater_events.log";
inline constexpr std::string_view HEADER_IMAGE = "header.png";
inline constexpr std::string_view APP_ICON = "morvane_updater.ico";

// Supported games in catalogue order: the order of every per-game loop, table row and scan.
struct GameAppId {
    std::string_view key;
    std::string_view appid; // decimal text, spliced into "appmanifest_{appid}.acf"
};
inline constexpr std::array<GameAppId, 6> GAME_APPIDS = {{
    {"RE2", "883710"},
    {"RE3", "952060"},
    {"RE4", "2050650"},
    {"RE7", "418370"},
    {"RE8", "1196590"},
    {"RE9", "3764200"},
}};
inline constexpr std::array<std::string_view, 6> GAME_KEYS = {"RE2", "RE3", "RE4", "RE7", "RE8", "RE9"};

// The Steam app id of a game key; empty for any other text.
constexpr std::string_view appid_of(std::string_view game_key)
{
    for (const GameAppId& game : GAME_APPIDS) {
        if (game.key == game_key) {
            return game.appid;
        }
    }
    return {};
}

// Release sources.
inline constexpr std::string_view GITHUB_API_BASE = "https://api.github.com";
inline constexpr std::string_view GITHUB_WEB_BASE = "https://github.com";
inline constexpr std::string_view OWNER = "keldrith";
inline constexpr std::string_view REPO = "Morvane-nightly";
inline constexpr std::string_view API_URL = "https://api.github.com/repos/keldrith/Morvane-nightly/releases/latest";
inline constexpr std::string_view FENNICK_OWNER = "Fennick";
inline constexpr std::string_view FENNICK_REPO = "Morvane";
inline constexpr std::string_view FENNICK_RELEASES_API_URL = "https://api.github.com/repos/Fennick/Morvane/releases";
inline constexpr std::string_view FENNICK_RELEASE_PAGE_FALLBACK = "https://github.com/Fennick/Morvane/releases";

// The nightly package and the VR runtime loader pair.
inline constexpr std::array<std::string_view, 2> NIGHTLY_PACKAGE_ASSETS = {"Morvane.zip", "VR.zip"};
inline constexpr std::string_view NIGHTLY_PACKAGE_LABEL = "Morvane.zip + VR.zip";
inline constexpr std::array<std::string_view, 2> RUNTIME_DLLS = {"openvr_api.dll", "openxr_loader.dll"};

// Every game watches the same package.
struct WatchedAssets {
    std::string_view key;
    const std::array<std::string_view, 2>& assets;
};
inline constexpr std::array<WatchedAssets, 6> WATCH_ASSETS = {{
    {"RE2", NIGHTLY_PACKAGE_ASSETS},
    {"RE3", NIGHTLY_PACKAGE_ASSETS},
    {"RE4", NIGHTLY_PACKAGE_ASSETS},
    {"RE7", NIGHTLY_PACKAGE_ASSETS},
    {"RE8", NIGHTLY_PACKAGE_ASSETS},
    {"RE9", NIGHTLY_PACKAGE_ASSETS},
}};

// The renderer plug-in, for RE9 only.
inline constexpr std::string_view FENNICK_GAME_KEY = "RE9";
inline constexpr std::string_view FENNICK_BACKUP_KEY = "RE9-Fennick";
inline constexpr std::array<std::string_view, 2> FENNICK_REQUIRED_FILES = {"dinput8.dll", "FNAFWPlugin.dll"};
inline constexpr std::array<std::string_view, 2> FENNICK_MATCH_TERMS = {"re9", "afw"};

// The FN-Upscaler build of the framework, offered by the CI runs of its source repository's
// FN-Upscaler branch. A setting: the page "Check FN-Upscaler GitHub" opens after its warning.
inline constexpr std::string_view FN_UPSCALER_URL =
    "https://github.com/keldrith/Morvane/actions?query=branch%3AFN-Upscaler";
inline constexpr std::string_view FN_UPSCALER_WARNING =
    "Warning\n\nThe FN-Upscaler branch requires a GitHub account, and downloads may be expired. This app will not "
    "place the upscaler files for you or back up your existing ones. You are continuing at your own risk.";

// Release-check limiter.
inline constexpr int RELEASE_CHECK_WINDOW_SECONDS = 3600;
inline constexpr int RELEASE_CHECKS_PER_WINDOW = 2;

// The window's palette.
struct SiteColor {
    std::string_view key;
    std::string_view hex;
};
inline constexpr std::array<SiteColor, 10> SITE_COLORS = {{
    {"bg", "#050505"},
    {"panel", "#111111"},
    {"panel2", "#171717"},
    {"line", "#3a3a3a"},
    {"text", "#f5f5f5"},
    {"muted", "#d0d0d0"},
    {"accent", "#d61f26"},
    {"btn", "#b51218"},
    {"btn_hover", "#d61f26"},
    {"btn_dark", "#1a1a1a"},
}};

// The hexadecimal colour of a palette key; an unknown key is a programming error and yields "".
constexpr std::string_view site_color(std::string_view key)
{
    for (const auto& color : SITE_COLORS) {
        if (color.key == key) {
            return color.hex;
        }
    }
    return {};
}

} // namespace morvane
