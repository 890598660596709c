/*
 * Builds the Steam launch option that sends a game through the updater, quoting the program's path
 * for the shell the Steam client reads it with. quote_launch_program first refuses characters no
 * launch option can hold. It leaves a path of plain characters bare and wraps any other path.
 * updater_launch_words adds the fixed arguments after the quoted path, and launch_option_line
 * appends Steam's placeholder.
 */
#include "commands/launch_option_line.h"

#include "core/errors.h"
#include "core/fs/program_path.h"
#include "core/paths.h"
#include "core/text.h"
#include "steam/launch_options.h"

namespace morvane {

namespace {

// The backslash counts as plain only on Windows, where it separates path parts; a POSIX shell
// would take it as an escape.
bool needs_no_quotes(char c, LaunchOptionShell shell)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("/._-+,:@").find(c) != std::string_view::npos ||
           (shell == LaunchOptionShell::windows && c == '\\');
}

} // namespace

std::string quote_launch_program(std::string_view program, LaunchOptionShell shell)
{
    for (const char c : program) {
        // This check runs before any quoting, so a bad path throws whatever the rest of it holds.
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F' || (shell == LaunchOptionShell::windows && c == '"')) {
            throw UserError("The program's path " + escape_control_characters(program) +
                            " holds a character that a Steam launch option cannot carry.");
        }
    }
    // An empty path is never plain, so it comes out as '' or "" instead of disappearing from the
    // line.
    bool plain = !program.empty();
    for (const char c : program) {
        plain = plain && needs_no_quotes(c, shell);
    }
    if (plain) {
        return std::string(program);
    }
    // No escaping is needed inside the double quotes, since a double quote in the path was refused
    // above.
    if (shell == LaunchOptionShell::windows) {
        return "\"" + std::string(program) + "\"";
    }
    // Single quotes allow no escapes, so each quote in the path closes the quoting, adds an
    // escaped quote and reopens it: it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (const char c : program) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::filesystem::path launch_option_program(const std::optional<std::filesystem::path>& launcher_path)
{
    return launcher_path ? *launcher_path : running_program_path();
}

std::string updater_launch_words(const std::filesystem::path& program, std::string_view game_key,
                                 LaunchOptionShell shell)
{
    return quote_launch_program(path_to_utf8(program), shell) + " --user-state launch " + std::string(game_key) + " --";
}

std::string launch_option_line(const std::filesystem::path& program, std::string_view game_key, LaunchOptionShell shell)
{
    return updater_launch_words(program, game_key, shell) + " " + std::string(STEAM_COMMAND_PLACEHOLDER);
}

} // namespace morvane
