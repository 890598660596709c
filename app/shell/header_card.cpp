// The header card at the top of the page: the header image, or the title in its place, and two lines
// about the program.
#include <algorithm>
#include <future>

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/app.h"
#include "app/widgets/text_conversion.h"
#include "app/widgets/theme.h"
#include "app/widgets/widget_kit.h"
#include "core/fs/entry_status.h"

namespace morvane {
namespace {

// The image, or none when the file is missing or is not a readable PNG. Safe on any thread.
std::optional<QImage> load_header_image(const std::filesystem::path& path)
{
    std::error_code error;
    if (!is_file(path, error)) {
        return std::nullopt;
    }
    QImage image;
    if (!image.load(path_to_qstring(path), "PNG") || image.isNull()) {
        return std::nullopt;
    }
    return image;
}

// The header image: at its own size where the page has room, scaled down with the page where it has
// not, keeping its proportions. The scaled copy is made once per shown size, in device pixels, so the
// picture is resampled once and stays sharp at any scale factor.
class HeaderImage : public QLabel {
public:
    HeaderImage(const QPixmap& image, QWidget* parent) : QLabel(parent)
    {
        setPixmap(image);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QSize sizeHint() const override { return pixmap().deviceIndependentSize().toSize(); }
    // The page's other sections decide how narrow it may get; the image follows.
    QSize minimumSizeHint() const override { return {0, 0}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return shown_size(width).height(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QSize size = shown_size(width());
        if (size.isEmpty()) {
            return;
        }
        const qreal ratio = devicePixelRatioF();
        if (scaled_.isNull() || scaled_.size() != size * ratio) {
            scaled_ = pixmap().scaled(size * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            scaled_.setDevicePixelRatio(ratio);
        }
        QPainter painter(this);
        painter.drawPixmap((width() - size.width()) / 2, 0, scaled_);
    }

private:
    // Never wider than the image itself; the height keeps the image's proportions.
    QSize shown_size(int available_width) const
    {
        const QSize natural = sizeHint();
        if (natural.isEmpty() || available_width >= natural.width()) {
            return natural;
        }
        const int width = std::max(available_width, 0);
        return {width, static_cast<int>(static_cast<qint64>(natural.height()) * width / natural.width())};
    }

    QPixmap scaled_;
};

} // namespace

void App::start_loading_header_image()
{
    header_image_loading = std::async(std::launch::async, load_header_image, resource_path(std::string(HEADER_IMAGE)));
}

void App::build_header_card(QWidget* parent)
{
    const QColor black = theme_color("#000000");
    auto* card = new Card(parent, black, theme_color("#7a7f87"));
    auto* layout = make_card_layout(card, 16, 16);

    if (const auto image = header_image_loading.get()) {
        page.header_photo = QPixmap::fromImage(*image);
    }
    if (page.header_photo) {
        auto* image = new HeaderImage(*page.header_photo, card);
        image->setObjectName(QStringLiteral("header_image"));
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
