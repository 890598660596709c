#include "cli/windows_command_line.h"

namespace morvane {

namespace {

void append_argument(std::string& line, const std::string& argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
        line += argument;
        return;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are read as escapes, so each is doubled and the quote escaped.
        line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    // Backslashes before the closing quote are doubled too, so it still closes the argument.
    line.append(backslashes * 2, '\\');
    line += '"';
}

} // namespace

std::string windows_command_line(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty()) {
            line += ' ';
        }
        append_argument(line, argument);
    }
    return line;
}

} // namespace morvane
