/*
 * Builds the download card, with a label, a Cancel button and a thin progress bar, and keeps one
 * entry per running download, keyed by the id from new_download_id. show_progress and end_progress
 * change an entry and redraw. update_display sums all entries into one text and percent, and hides
 * the card when none remain. Cancel advances the shared cancellation round, which the reporters
 * check on their next progress call.
 */
#include "app/widgets/download_progress_view.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/theme.h"
#include "app/widgets/widget_kit.h"

namespace morvane {

QString readable_size(std::uint64_t bytes)
{
    // The C locale with the traditional format gives one decimal and powers of 1024, e.g. 1572864
    // bytes shows as 1.5 MB.
    return QLocale::c().formattedDataSize(static_cast<qint64>(bytes), 1, QLocale::DataSizeTraditionalFormat);
}

DownloadProgressView::DownloadProgressView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(6);

    auto* line = new QHBoxLayout();
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    label_ = make_label(this, QString(), body_font(), theme_color("muted"));
    cancel_button_ = make_button(this, QStringLiteral("Cancel"), ALT_BUTTON);
    cancel_button_->setAccessibleName(QStringLiteral("Cancel download"));
    // Pressed once, it waits for the stopped downloads to end; a download started later enables it again.
    connect(cancel_button_, &QPushButton::clicked, this, [this] {
        cancellation_->cancel_running();
        cancel_button_->setEnabled(false);
    });
    line->addWidget(label_, 1);
    line->addWidget(cancel_button_, 0, Qt::AlignVCenter);
    layout->addLayout(line);

    bar_ = new QProgressBar(this);
    set_style_role(bar_, DOWNLOAD_BAR);
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(4);
    bar_->setAccessibleName(QStringLiteral("Download progress"));
    layout->addWidget(bar_);
    update_display();
}

std::uint64_t DownloadProgressView::new_download_id()
{
    return next_id_++;
}

void DownloadProgressView::show_progress(std::uint64_t id, std::uint64_t done, std::optional<std::uint64_t> total)
{
    // Only a new id re-enables Cancel, so a late update from a download already stopped leaves the
    // button disabled.
    const bool new_download = !downloads_.contains(id);
    downloads_.insert_or_assign(id, Download{done, total});
    if (new_download) {
        cancel_button_->setEnabled(true);
    }
    update_display();
}

void DownloadProgressView::end_progress(std::uint64_t id)
{
    downloads_.erase(id);
    update_display();
}

void DownloadProgressView::cancel_all()
{
    cancellation_->cancel_all();
    cancel_button_->setEnabled(false);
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
    // The total starts known at zero and becomes unknown as soon as any entry lacks one; e.g.
    // totals of 100 and unknown give no percent, only the bytes done.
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
            // Integer division rounds down, and the clamp keeps the value at 100 even when done
            // passes total; e.g. 999 of 1000 gives 99.
            percent_ = static_cast<int>(std::min<std::uint64_t>(100, done * 100 / *total));
            text += QStringLiteral(" of %1 (%2%)").arg(readable_size(*total)).arg(*percent_);
        }
        if (downloads_.size() > 1) {
            text += QStringLiteral(" in %1 downloads").arg(downloads_.size());
        }
    }
    label_->setText(text);
    bar_->setValue(percent_.value_or(0));
    bar_->setVisible(percent_.has_value());
    // The card is only as tall as its texts while nothing downloads.
    setVisible(!downloads_.empty());
}

} // namespace morvane
