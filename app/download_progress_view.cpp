/*
 * Keeps a map of running downloads keyed by the ids that new_download_id hands out. Each
 * show_progress or end_progress call changes one entry and then rebuilds the whole line in
 * update_display. The line holds the summed bytes, a total only when every download knows its own,
 * a percentage capped at 100, and a count when more than one runs. The label and the thin bar are
 * stacked in a vertical layout, and the view hides itself once the map is empty.
 */
#include "app/download_progress_view.h"

#include <algorithm>

#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include "app/theme.h"
#include "app/widget_kit.h"

namespace morvane {

// A flat track in the palette's line colour, filled from the left in its accent colour.
class DownloadProgressBar : public QWidget {
public:
    explicit DownloadProgressBar(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(4);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void set_percent(int percent)
    {
        percent_ = percent;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), theme_color("line"));
        // The fill is the track's width scaled by the percentage, so a 200-pixel track at 37
        // percent fills 74 pixels from the left.
        painter.fillRect(QRect(0, 0, width() * percent_ / 100, height()), theme_color("accent"));
    }

private:
    int percent_ = 0;
};

QString readable_size(std::uint64_t bytes)
{
    // The C locale keeps the decimal point and unit names independent of the user's locale;
    // traditional format counts in powers of 1024, so 1,258,291 bytes shows as "1.2 MB".
    return QLocale::c().formattedDataSize(static_cast<qint64>(bytes), 1, QLocale::DataSizeTraditionalFormat);
}

DownloadProgressView::DownloadProgressView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(6);
    label_ = make_label(this, QString(), body_font(), theme_color("muted"));
    bar_ = new DownloadProgressBar(this);
    layout->addWidget(label_);
    layout->addWidget(bar_);
    update_display();
}

std::uint64_t DownloadProgressView::new_download_id()
{
    // The counter is atomic, so workers asking at the same time still get distinct ids, starting
    // at 1.
    return next_id_++;
}

void DownloadProgressView::show_progress(std::uint64_t id, std::uint64_t done, std::optional<std::uint64_t> total)
{
    // The first report of an id adds it, and later reports replace its numbers.
    downloads_.insert_or_assign(id, Download{done, total});
    update_display();
}

void DownloadProgressView::end_progress(std::uint64_t id)
{
    downloads_.erase(id);
    update_display();
}

QString DownloadProgressView::text() const
{
    return label_->text();
}

std::optional<int> DownloadProgressView::percent() const
{
    return percent_;
}

void DownloadProgressView::update_display()
{
    std::uint64_t done = 0;
    // The sum starts at 0 rather than none so known totals can add up; one download without a
    // total makes it none, and it stays none for the rest of the loop.
    std::optional<std::uint64_t> total = 0;
    for (const auto& [id, download] : downloads_) {
        done += download.done;
        total = total && download.total ? std::optional(*total + *download.total) : std::nullopt;
    }
    QString text;
    percent_.reset();
    if (!downloads_.empty()) {
        text = QStringLiteral("Downloaded %1").arg(readable_size(done));
        if (total && *total > 0) {
            // For example, 3 MB done of 12 MB gives 25; the cap keeps the bar full when more bytes
            // arrive than were announced, and a zero total skips the percentage instead of
            // dividing by it.
            percent_ = static_cast<int>(std::min<std::uint64_t>(100, done * 100 / *total));
            text += QStringLiteral(" of %1 (%2%)").arg(readable_size(*total)).arg(*percent_);
        }
        if (downloads_.size() > 1) {
            text += QStringLiteral(" in %1 downloads").arg(downloads_.size());
        }
    }
    label_->setText(text);
    label_->setVisible(!text.isEmpty());
    bar_->set_percent(percent_.value_or(0));
    bar_->setVisible(percent_.has_value());
    // The card is only as tall as its texts while nothing downloads.
    setVisible(!downloads_.empty());
}

} // namespace morvane
