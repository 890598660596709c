// The window's look: palette colours, fonts and the style roles every themed widget takes.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QString>

class QStyle;

namespace morvane {

// Style roles, carried by widgets in the dynamic property "role".
inline constexpr const char* ROLE_PROPERTY = "role";
inline constexpr const char* ACCENT_BUTTON = "Accent.TButton";
inline constexpr const char* ALT_BUTTON = "Alt.TButton";
inline constexpr const char* RED_LABELFRAME = "Red.TLabelframe";
inline constexpr const char* DARK_ENTRY = "Dark.TEntry";
inline constexpr const char* DARK_NOTEBOOK = "Dark.TNotebook";
inline constexpr const char* DOWNLOAD_BAR = "Download.Horizontal.TProgressbar";

// The colour of a palette key, or of a literal "#rrggbb".
QColor theme_color(std::string_view key_or_hex);

// "Segoe UI" where it is installed, otherwise the nearest family the machine has; the log prefers
// "Consolas", otherwise the nearest monospaced family.
QFont body_font();         // 11
QFont heading_font();      // 11 bold: headings, table headers, tab labels, labelled-frame titles
QFont tab_title_font();    // 16 bold: the title of each tab's intro card
QFont header_title_font(); // 22 bold: the header's title when there is no header image
QFont log_font();          // monospaced 10: the activity log

// The base colours of every widget that takes no role.
QPalette application_palette();

// Every style role in one sheet, applied once to the whole application.
QString application_style_sheet();

// Applies Fusion, the palette, the body font and the style sheet to the whole application, once;
// returns the style in use.
QStyle* apply_application_theme();

// The window icon from an .ico file, decoded only when the platform first draws it; none when the file
// is missing or is no icon (the platform's icon stays).
std::optional<QIcon> window_icon_from_file(const std::filesystem::path& icon_path);

} // namespace morvane
