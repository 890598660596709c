// Small builders for Steam trees inside a temporary folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::testing {

// `text` with every "{tmp}" replaced by the UTF-8 text of `tmp`.
std::string with_tmp(std::string_view text, const std::filesystem::path& tmp);

// A libraryfolders.vdf in the client's layout listing `libraries`, written as given.
std::string library_file(const std::vector<std::string>& libraries);

// An app manifest in the client's layout recording `install_dir`.
std::string app_manifest(std::string_view appid, std::string_view install_dir);

// The text with each "~" made a tab and each line ending in `line_end`, as the client writes its files.
std::string client_text(std::string_view text, std::string_view line_end = "\n");

// One app's entry in a localconfig.vdf: its id and the lines of its block, in client_text's form without
// the block's own indentation.
struct AppEntries {
    std::string appid;
    std::vector<std::string> lines;
};

// The apps block of a localconfig.vdf (`key` is its key, as written) holding `apps` in order, indented as
// the client indents it inside the Steam block, in client_text's form.
std::string apps_block(const std::vector<AppEntries>& apps, std::string_view key = "apps");

// A user's localconfig.vdf in the client's layout, `steam_block_end` (in client_text's form) being the end
// of its Steam block, where the apps block goes.
std::string localconfig_file(std::string_view steam_block_end, std::string_view line_end = "\n");

} // namespace morvane::testing
