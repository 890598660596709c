#include "app/widgets/widget_kit.h"

#include <algorithm>

#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QVariant>

#include "app/widgets/theme.h"

namespace morvane {

namespace {

class FirstShowLayout : public QObject {
public:
    FirstShowLayout(QWidget* page, QWidget* content) : QObject(page), page_(page), content_(content)
    {
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == page_ && event->type() == QEvent::Show) {
            auto* layout = new QVBoxLayout(page_);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(content_);
            layout->activate(); // the content has its place before the page is painted
            page_->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QWidget* page_;
    QWidget* content_;
};

} // namespace

Card::Card(QWidget* parent, const QColor& background, const QColor& ring_color, bool solid_border)
    : QFrame(parent), background_(background), ring_color_(ring_color), solid_border_(solid_border)
{
}

void Card::follow_focus_of(QWidget* widget, const QColor& focused_ring_color)
{
    focus_source_ = widget;
    focused_ring_color_ = focused_ring_color;
    widget->installEventFilter(this);
}

bool Card::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == focus_source_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        update();
    }
    return QFrame::eventFilter(watched, event);
}

void Card::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool focused = focus_source_ != nullptr && focus_source_->hasFocus();
    painter.fillRect(rect(), focused ? focused_ring_color_ : ring_color_);
    if (solid_border_) {
        painter.fillRect(rect().adjusted(1, 1, -1, -1), QColor(Qt::black));
    }
    painter.fillRect(rect().adjusted(edge(), edge(), -edge(), -edge()), background_);
}

QVBoxLayout* make_card_layout(Card* card, int padding_x, int padding_y)
{
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(card->edge() + padding_x, card->edge() + padding_y, card->edge() + padding_x,
                               card->edge() + padding_y);
    layout->setSpacing(0);
    return layout;
}

void add_stacked(QWidget* parent, QWidget* child, int space_below, int stretch)
{
    auto* layout = qobject_cast<QVBoxLayout*>(parent->layout());
    layout->addWidget(child, stretch);
    if (space_below > 0) {
        layout->addSpacing(space_below);
    }
}

WrappedLabel::WrappedLabel(const QString& text, int wrap_width, QWidget* parent)
    : QLabel(text, parent), wrap_width_(wrap_width)
{
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// QLabel's own hint for wrapped text is about 80 characters wide; the wrap width is the real limit.
// The text is measured as QLabel lays it out, overhang of the last letter included: a width taken from
// the advances alone can be a pixel short, which wraps the last word out of sight.
QSize WrappedLabel::sizeHint() const
{
    drop_stale_measures();
    if (size_hint_.isValid()) {
        return size_hint_;
    }
    const int margins = contentsMargins().left() + contentsMargins().right() + 2 * margin();
    const QRect room(0, 0, std::max(wrap_width_ - margins, 1), QWIDGETSIZE_MAX);
    const int text_width = fontMetrics().boundingRect(room, Qt::AlignLeft | Qt::TextWordWrap, text()).width();
    const int width = std::min(wrap_width_, text_width + margins);
    size_hint_ = QSize(width, heightForWidth(width));
    return size_hint_;
}

int WrappedLabel::heightForWidth(int width) const
{
    drop_stale_measures();
    const auto known = height_for_width_.constFind(width);
    if (known != height_for_width_.constEnd()) {
        return *known;
    }
    // A window being resized asks for every width in turn; only recent ones are worth keeping.
    if (height_for_width_.size() >= 32) {
        height_for_width_.clear();
    }
    const int height = QLabel::heightForWidth(width);
    height_for_width_.insert(width, height);
    return height;
}

void WrappedLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::ContentsRectChange) {
        forget_measures();
    }
    QLabel::changeEvent(event);
}

void WrappedLabel::drop_stale_measures() const
{
    if (text() != measured_text_) {
        forget_measures();
        measured_text_ = text();
    }
}

void WrappedLabel::forget_measures() const
{
    measured_text_.clear();
    size_hint_ = QSize();
    height_for_width_.clear();
}

Card* add_tab_intro_card(QWidget* parent, const QColor& ring_color, int padding, const QString& title,
                         const QString& description)
{
    auto* card = new Card(parent, theme_color("panel"), ring_color);
    auto* layout = make_card_layout(card, padding, padding);
    layout->addWidget(make_label(card, title, tab_title_font(), theme_color("#ffffff")), 0, Qt::AlignLeft);
    layout->addSpacing(8);
    layout->addWidget(make_label(card, description, body_font(), theme_color("muted"), 1180), 0, Qt::AlignLeft);
    add_stacked(parent, card, 10);
    return card;
}

QLabel* make_label(QWidget* parent, const QString& text, const QFont& font, const QColor& color, int wrap_width)
{
    QLabel* label = wrap_width > 0 ? new WrappedLabel(text, wrap_width, parent) : new QLabel(text, parent);
    // Shown texts carry release names, tags, paths and error messages from outside: never markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QString plain_tooltip(const QString& text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap) : text;
}

void lay_out_when_first_shown(QWidget* page, QWidget* content)
{
    new FirstShowLayout(page, content);
}

QWidget* make_surface(QWidget* parent, const QColor& background)
{
    auto* surface = new QWidget(parent);
    surface->setAutoFillBackground(true);
    QPalette palette = surface->palette();
    palette.setColor(QPalette::Window, background);
    surface->setPalette(palette);
    return surface;
}

QPushButton* make_button(QWidget* parent, const QString& text, const char* style_role)
{
    auto* button = new QPushButton(text, parent);
    set_style_role(button, style_role);
    // Outside a dialog a button takes only Space; as its own default it takes Enter as well.
    button->setAutoDefault(true);
    // The focus reaches a button from the keyboard only, so a click leaves no ring behind.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

void set_style_role(QWidget* widget, const char* style_role)
{
    widget->setProperty(ROLE_PROPERTY, QString::fromLatin1(style_role));
}

} // namespace morvane
