// The theme: Fusion as the base style, a palette in the site colours, one style sheet holding every
// style role, the fonts, and the window icon.
#include "app/widgets/theme.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>

#include <QApplication>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QStyle>

#include "app/widgets/text_conversion.h"
#include "core/catalogue.h"
#include "core/fs/entry_status.h"

// The images of a static library are registered by hand, outside any namespace.
static void register_theme_images()
{
    Q_INIT_RESOURCE(theme_images);
}

namespace morvane {
namespace {

// The families are listed in order of preference and Qt takes the first one the machine has (its
// default family when it has none), so choosing costs nothing until the font is first measured.
const QStringList BODY_FAMILIES = {QStringLiteral("Segoe UI"), QStringLiteral("Noto Sans"),
                                   QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")};
const QStringList LOG_FAMILIES = {QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"),
                                  QStringLiteral("Liberation Mono"), QStringLiteral("Noto Mono")};

QFont make_font(const QStringList& families, int point_size, bool bold)
{
    QFont font(families, point_size);
    font.setBold(bold);
    return font;
}

// The selector of a widget of the class that carries the style role.
QString role(const char* widget_class, const char* role_name)
{
    return QStringLiteral("%1[%2=\"%3\"]")
        .arg(QLatin1String(widget_class), QLatin1String(ROLE_PROPERTY), QLatin1String(role_name));
}

// Whether the file starts as a Windows icon does: two zero bytes, type 1 (icon), at least one image.
bool is_icon_file(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::array<unsigned char, 6> header{};
    if (!file.read(reinterpret_cast<char*>(header.data()), header.size())) {
        return false;
    }
    return header[0] == 0 && header[1] == 0 && header[2] == 1 && header[3] == 0 && (header[4] != 0 || header[5] != 0);
}

// The window icon, decoded when the platform first asks for one of its images rather than at
// start-up (a QIcon made from an .ico file decodes every size it holds at once).
class DeferredIconEngine : public QIconEngine {
public:
    explicit DeferredIconEngine(QString path) : path_(std::move(path)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    // The file was checked to be an icon before this engine was made.
    bool isNull() override { return false; }
    QIconEngine* clone() const override { return new DeferredIconEngine(path_); }

private:
    const QIcon& icon()
    {
        if (!decoded_) {
            decoded_ = QIcon(path_);
        }
        return *decoded_;
    }

    QString path_;
    std::optional<QIcon> decoded_;
};

QString hex(std::string_view key_or_hex)
{
    return theme_color(key_or_hex).name();
}

} // namespace

QColor theme_color(std::string_view key_or_hex)
{
    const std::string_view palette_hex = site_color(key_or_hex);
    return QColor(to_qstring(palette_hex.empty() ? key_or_hex : palette_hex));
}

QFont body_font()
{
    return make_font(BODY_FAMILIES, 11, false);
}

QFont heading_font()
{
    return make_font(BODY_FAMILIES, 11, true);
}

QFont tab_title_font()
{
    return make_font(BODY_FAMILIES, 16, true);
}

QFont header_title_font()
{
    return make_font(BODY_FAMILIES, 22, true);
}

QFont log_font()
{
    QFont font = make_font(LOG_FAMILIES, 10, false);
    font.setStyleHint(QFont::Monospace);
    return font;
}

QPalette application_palette()
{
    QPalette palette;
    const auto set_everywhere = [&palette](QPalette::ColorRole color_role, const QColor& color) {
        palette.setColor(QPalette::All, color_role, color);
    };
    set_everywhere(QPalette::Window, theme_color("bg"));
    set_everywhere(QPalette::WindowText, theme_color("text"));
    set_everywhere(QPalette::Base, theme_color("panel2"));
    set_everywhere(QPalette::AlternateBase, theme_color("panel"));
    set_everywhere(QPalette::Text, theme_color("text"));
    set_everywhere(QPalette::Button, theme_color("btn_dark"));
    set_everywhere(QPalette::ButtonText, theme_color("text"));
    set_everywhere(QPalette::Highlight, theme_color("accent"));
    set_everywhere(QPalette::HighlightedText, theme_color("#ffffff"));
    set_everywhere(QPalette::ToolTipBase, theme_color("panel2"));
    set_everywhere(QPalette::ToolTipText, theme_color("text"));
    set_everywhere(QPalette::PlaceholderText, theme_color("muted"));
    set_everywhere(QPalette::Light, theme_color("line"));
    set_everywhere(QPalette::Midlight, theme_color("line"));
    set_everywhere(QPalette::Mid, theme_color("line"));
    set_everywhere(QPalette::Dark, theme_color("line"));
    set_everywhere(QPalette::Shadow, theme_color("line"));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, theme_color("#9b9b9b"));
    palette.setColor(QPalette::Disabled, QPalette::Text, theme_color("#9b9b9b"));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, theme_color("#9b9b9b"));
    return palette;
}

QString application_style_sheet()
{
    const QString font = QLatin1Char('"') + BODY_FAMILIES.join(QStringLiteral("\", \"")) + QLatin1Char('"');
    QString sheet;
    const auto rule = [&sheet](const QString& selector, const QString& body) {
        sheet += selector + QStringLiteral(" { ") + body + QStringLiteral(" }\n");
    };
    const QString button_box = QStringLiteral("border: 1px solid %1; border-radius: 0px; padding: 8px 12px; "
                                              "outline: none; font-family: %2; font-size: 11pt;")
                                   .arg(hex("line"), font);

    // Disabled comes last so it wins over hover, as a disabled button never counts as active.
    rule(role("QPushButton", ACCENT_BUTTON),
         QStringLiteral("background: %1; color: #ffffff; %2").arg(hex("btn"), button_box));
    rule(role("QPushButton", ACCENT_BUTTON) + ":hover", QStringLiteral("background: %1;").arg(hex("btn_hover")));
    rule(role("QPushButton", ACCENT_BUTTON) + ":disabled", QStringLiteral("background: #4c1518; color: #bdbdbd;"));

    rule(role("QPushButton", ALT_BUTTON),
         QStringLiteral("background: %1; color: %2; %3").arg(hex("btn_dark"), hex("text"), button_box));
    rule(role("QPushButton", ALT_BUTTON) + ":hover", QStringLiteral("background: #232323;"));
    rule(role("QPushButton", ALT_BUTTON) + ":disabled", QStringLiteral("background: #1d1d1d; color: #9b9b9b;"));

    // The keyboard focus shows as a 2-pixel ring in the accent colour; the padding gives back the extra
    // pixel, so a control keeps its size when the focus reaches it. On the red faces of an "Accent"
    // button and the selected tab a red ring would hardly show, so these turn dark inside the ring.
    const QString focus_ring = QStringLiteral("border: 2px solid %1;").arg(hex("accent"));
    rule(role("QPushButton", ACCENT_BUTTON) + ":focus, " + role("QPushButton", ALT_BUTTON) + ":focus",
         focus_ring + QStringLiteral(" padding: 7px 11px;"));
    rule(role("QPushButton", ACCENT_BUTTON) + ":focus", QStringLiteral("background: %1;").arg(hex("btn_dark")));
    rule(role("QPushButton", ACCENT_BUTTON) + ":focus:hover", QStringLiteral("background: %1;").arg(hex("btn_hover")));

    // The title sits on the frame's top edge, on the frame's own background.
    rule(role("QGroupBox", RED_LABELFRAME),
         QStringLiteral("background: %1; color: %2; border: 1px solid %3; margin-top: 10px; padding-top: 10px; "
                        "font-family: %4; font-size: 11pt; font-weight: bold;")
             .arg(hex("panel"), hex("text"), hex("line"), font));
    rule(role("QGroupBox", RED_LABELFRAME) + "::title",
         QStringLiteral("subcontrol-origin: margin; subcontrol-position: top left; left: 10px; padding: 0px 4px; "
                        "background: %1; color: %2;")
             .arg(hex("panel"), hex("text")));

    rule(role("QLineEdit", DARK_ENTRY),
         QStringLiteral("background: %1; color: %2; border: 1px solid %3; padding: 6px; font-family: %4; "
                        "font-size: 11pt; selection-background-color: %5; selection-color: #ffffff;")
             .arg(hex("panel2"), hex("text"), hex("line"), font, hex("accent")));
    rule(role("QLineEdit", DARK_ENTRY) + ":focus", focus_ring + QStringLiteral(" padding: 5px;"));

    rule(role("QTabWidget", DARK_NOTEBOOK) + "::pane", QStringLiteral("background: %1; border: 0px;").arg(hex("bg")));
    rule(role("QTabWidget", DARK_NOTEBOOK) + "::tab-bar", QStringLiteral("left: 0px;"));
    rule(role("QTabWidget", DARK_NOTEBOOK) + " QTabBar::tab",
         QStringLiteral("background: %1; color: %2; padding: 10px 18px; margin: 0px; border: 0px; "
                        "font-family: %3; font-size: 11pt; font-weight: bold;")
             .arg(hex("panel2"), hex("muted"), font));
    // Selected comes last so the selected tab keeps its colours under the pointer.
    rule(role("QTabWidget", DARK_NOTEBOOK) + " QTabBar::tab:hover",
         QStringLiteral("background: #7d1518; color: #ffffff;"));
    rule(role("QTabWidget", DARK_NOTEBOOK) + " QTabBar::tab:selected",
         QStringLiteral("background: %1; color: #ffffff;").arg(hex("accent")));
    // With the focus on the tab strip, the selected tab shows the accent as a ring on a dark face.
    rule(role("QTabWidget", DARK_NOTEBOOK) + " QTabBar::tab:selected:focus",
         QStringLiteral("background: %1; border: 2px solid %2; padding: 8px 16px;").arg(hex("panel2"), hex("accent")));

    // The download bar: a flat 4-pixel track in the line colour, filled in the accent colour.
    rule(role("QProgressBar", DOWNLOAD_BAR),
         QStringLiteral("background: %1; border: 0px; border-radius: 0px; min-height: 4px; max-height: 4px;")
             .arg(hex("line")));
    rule(role("QProgressBar", DOWNLOAD_BAR) + "::chunk", QStringLiteral("background: %1;").arg(hex("accent")));

    rule(QStringLiteral("QScrollBar:vertical"),
         QStringLiteral("background: %1; width: 16px; margin: 16px 0px 16px 0px; border: 1px solid %2;")
             .arg(hex("panel"), hex("line")));
    rule(QStringLiteral("QScrollBar::handle:vertical"),
         QStringLiteral("background: %1; border: 1px solid %2; min-height: 28px;").arg(hex("panel2"), hex("line")));
    rule(QStringLiteral("QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical"),
         QStringLiteral("background: %1; border: 1px solid %2; height: 16px; subcontrol-origin: margin;")
             .arg(hex("panel2"), hex("line")));
    rule(QStringLiteral("QScrollBar::sub-line:vertical"), QStringLiteral("subcontrol-position: top;"));
    rule(QStringLiteral("QScrollBar::add-line:vertical"), QStringLiteral("subcontrol-position: bottom;"));
    // The arrows are images in the text colour, compiled into the program.
    rule(QStringLiteral("QScrollBar::up-arrow:vertical"),
         QStringLiteral("image: url(:/theme/scroll_up.png); width: 9px; height: 9px;"));
    rule(QStringLiteral("QScrollBar::down-arrow:vertical"),
         QStringLiteral("image: url(:/theme/scroll_down.png); width: 9px; height: 9px;"));
    rule(QStringLiteral("QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical"),
         QStringLiteral("background: none;"));
    // The page's horizontal bar shows only on a screen narrower than the page; it has no arrows.
    rule(QStringLiteral("QScrollBar:horizontal"),
         QStringLiteral("background: %1; height: 16px; margin: 0px; border: 1px solid %2;")
             .arg(hex("panel"), hex("line")));
    rule(QStringLiteral("QScrollBar::handle:horizontal"),
         QStringLiteral("background: %1; border: 1px solid %2; min-width: 28px;").arg(hex("panel2"), hex("line")));
    rule(QStringLiteral("QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal"),
         QStringLiteral("width: 0px; border: 0px;"));
    rule(QStringLiteral("QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal"),
         QStringLiteral("background: none;"));
    return sheet;
}

QStyle* apply_application_theme()
{
    // Fusion honours the palette and the style sheet on every platform; without it Qt keeps its default.
    QStyle* style = QApplication::setStyle(QStringLiteral("Fusion"));
    if (style == nullptr) {
        style = QApplication::style();
    }
    register_theme_images();
    QApplication::setPalette(application_palette());
    QApplication::setFont(body_font());
    qApp->setStyleSheet(application_style_sheet());
    return style;
}

std::optional<QIcon> window_icon_from_file(const std::filesystem::path& icon_path)
{
    std::error_code error;
    // The file's header tells an icon from anything else.
    if (!is_file(icon_path, error) || !is_icon_file(icon_path)) {
        return std::nullopt;
    }
    return QIcon(new DeferredIconEngine(path_to_qstring(icon_path)));
}

} // namespace morvane
