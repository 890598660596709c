/*
 * Builds the text of Steam client files for tests: library lists, app manifests and a user's
 * localconfig.vdf, in the client's tab-indented layout. apps_block and localconfig_file write "~"
 * for each tab, and client_text turns those into tabs and sets the line endings. with_tmp puts a
 * test's temporary folder into paths written as "{tmp}".
 */
#include "tests/steam/steam_test_support.h"

namespace morvane::testing {

std::string with_tmp(std::string_view text, const std::filesystem::path& tmp)
{
    const auto tmp_text = tmp.generic_u8string();
    const std::string replacement(tmp_text.begin(), tmp_text.end());
    std::string result(text);
    // The search resumes after the inserted text, so a folder name that itself holds "{tmp}" is
    // not expanded again; e.g. "{tmp}/a" with tmp "/t" gives "/t/a".
    for (auto pos = result.find("{tmp}"); pos != std::string::npos; pos = result.find("{tmp}", pos)) {
        result.replace(pos, 5, replacement);
        pos += replacement.size();
    }
    return result;
}

std::string library_file(const std::vector<std::string>& libraries)
{
    std::string text = "\"libraryfolders\"\n{\n";
    for (std::size_t i = 0; i < libraries.size(); ++i) {
        // Each library is keyed by its index, "0", "1" and so on, in the order given.
        text += "\t\"" + std::to_string(i) + "\"\n\t{\n";
        text += "\t\t\"path\"\t\t\"" + libraries[i] + "\"\n";
        text += "\t\t\"label\"\t\t\"\"\n\t\t\"contentid\"\t\t\"4242\"\n";
        text += "\t\t\"apps\"\n\t\t{\n\t\t\t\"883710\"\t\t\"1024\"\n\t\t}\n\t}\n";
    }
    return text + "}\n";
}

std::string app_manifest(std::string_view appid, std::string_view install_dir)
{
    return "\"AppState\"\n{\n\t\"appid\"\t\t\"" + std::string(appid) +
           "\"\n\t\"name\"\t\t\"A game\"\n\t\"installdir\"\t\t\"" + std::string(install_dir) + "\"\n}\n";
}

std::string client_text(std::string_view text, std::string_view line_end)
{
    std::string result;
    for (const char c : text) {
        // Every "~" becomes a tab, so text passed through here cannot keep a literal tilde.
        if (c == '~') {
            result += '\t';
        } else if (c == '\n') {
            result += line_end;
        } else {
            result += c;
        }
    }
    return result;
}

std::string apps_block(const std::vector<AppEntries>& apps, std::string_view key)
{
    // Four tildes put the key at the depth of the Steam block's own entries; each app id goes one
    // level deeper and its lines two.
    std::string text = "~~~~\"" + std::string(key) + "\"\n~~~~{\n";
    for (const AppEntries& app : apps) {
        text += "~~~~~\"" + app.appid + "\"\n~~~~~{\n";
        for (const std::string& line : app.lines) {
            text += "~~~~~~" + line + "\n";
        }
        text += "~~~~~}\n";
    }
    return text + "~~~~}\n";
}

std::string localconfig_file(std::string_view steam_block_end, std::string_view line_end)
{
    // `steam_block_end` lands after LastPlayedTimesSyncTime and before the Steam block closes, so
    // an apps_block passed there sits inside Software/Valve/Steam.
    return client_text(R"("UserLocalConfigStore"
{
~"streaming_v2"
~{
~~"EnableStreaming"~~"0"
~}
~"friends"
~{
~~"PersonaName"~~"deck"
~~"communitypreferences"~~"0a02080110011801"
~}
~"Software"
~{
~~"Valve"
~~{
~~~"Steam"
~~~{
~~~~"SteamDefaultDialog"~~"#app_games"
~~~~"LastPlayedTimesSyncTime"~~"1700000000"
)" + std::string(steam_block_end) +
                           R"(~~~}
~~}
~}
~"WebStorage"
~{
~~"RecentlyPlayed"~~"[{\"appid\":883710,\"lastplayed\":1700000000}]"
~}
}
)",
                       line_end);
}

} // namespace morvane::testing
