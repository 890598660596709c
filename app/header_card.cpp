// The header card at the top of the page: the header image, or the title in its place, and two lines
// about the program.
#include <QLabel>
#include <QVBoxLayout>

#include "app/app.h"
#include "app/text_conversion.h"
#include "app/theme.h"
#include "app/widget_kit.h"

namespace morvane {
namespace {

// The image, or none when the file is missing or is not a readable PNG.
std::optional<QPixmap> load_header_image(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    QPixmap image;
    if (!image.load(path_to_qstring(path), "PNG") || image.isNull()) {
        return std::nullopt;
    }
    return image;
}

} // namespace

void App::build_header_card(QWidget* parent)
{
    const QColor black = theme_color("#000000");
    auto* card = new Card(parent, black, theme_color("#7a7f87"));
    auto* layout = make_card_layout(card, 16, 16);

    header_photo = load_header_image(resource_path(std::string(HEADER_IMAGE)));
    if (header_photo) {
        auto* image = new QLabel(card);
        image->setObjectName(QStringLiteral("header_image"));
        image->setPixmap(*header_photo);
        layout->addWidget(image, 0, Qt::AlignHCenter);
    } else {
        auto* title = make_label(card, to_qstring(APP_TITLE), header_title_font(), theme_color("#ffffff"));
        title->setObjectName(QStringLiteral("header_title"));
        layout->addWidget(title, 0, Qt::AlignLeft);
    }

    layout->addSpacing(12);
    layout->addWidget(make_label(card, QStringLiteral("What is Morvane Nightly Updater?"), heading_font(),
                                 theme_color("#ffffff"), 1180),
                      0, Qt::AlignLeft);
    layout->addSpacing(6);
    layout->addWidget(make_label(card,
                                 QStringLiteral("Nightly Morvane updates for supported Resident Evil VR setups, plus "
                                                "RE9 Fennick renderer management."),
                                 body_font(), theme_color("muted"), 1180),
                      0, Qt::AlignLeft);

    add_stacked(parent, card, 10);
}

} // namespace morvane
