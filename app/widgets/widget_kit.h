// The plain building blocks of the page: cards and labels that carry the colours the layout gives
// them, and buttons that carry a style role.
#pragma once

#include <functional>
#include <string_view>

#include <QColor>
#include <QFrame>
#include <QHash>
#include <QLabel>

class QPushButton;
class QVBoxLayout;

namespace morvane {

// A frame on its own background with a 1-pixel ring in `ring_color` and, inside it, an optional
// 1-pixel solid border. The layout it is given should keep edge() pixels clear on every side.
class Card : public QFrame {
public:
    Card(QWidget* parent, const QColor& background, const QColor& ring_color, bool solid_border = true);

    int edge() const { return solid_border_ ? 2 : 1; }

    // Draws the ring in `focused_ring_color` while `widget` (a child inside the card) has the
    // keyboard focus, so the focus shows where the widget itself draws no frame.
    void follow_focus_of(QWidget* widget, const QColor& focused_ring_color);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QColor background_;
    QColor ring_color_;
    QColor focused_ring_color_;
    QWidget* focus_source_ = nullptr;
    bool solid_border_;
};

// A vertical layout for the card's content, `padding_x` and `padding_y` pixels inside its edge.
QVBoxLayout* make_card_layout(Card* card, int padding_x, int padding_y);

// Adds `child` below what `parent`'s vertical layout already holds, spanning its width, followed by
// `space_below` pixels; a non-zero `stretch` lets it take a share of spare height.
void add_stacked(QWidget* parent, QWidget* child, int space_below, int stretch = 0);

// A label whose text wraps at `wrap_width` pixels, or earlier when the label is given less room.
// Laying out wrapped text is the costliest part of building the page, and the layouts ask for the same
// measures many times, so the label remembers them until its text, font or style changes.
class WrappedLabel : public QLabel {
public:
    WrappedLabel(const QString& text, int wrap_width, QWidget* parent);

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    // Forgets the measures when the text they were taken for is no longer shown.
    void drop_stale_measures() const;
    void forget_measures() const;

    int wrap_width_;
    mutable QString measured_text_;
    mutable QSize size_hint_;
    mutable QHash<int, int> height_for_width_;
};

// The card that opens a tab: its title, then a muted description wrapping at the page's width, with
// `padding` pixels inside the ring; stacked on `parent` with 10 pixels below.
Card* add_tab_intro_card(QWidget* parent, const QColor& ring_color, int padding, const QString& title,
                         const QString& description);

// A label in the font and text colour given, on its parent's background; wraps when `wrap_width` > 0.
// Its text is always plain text: a release name such as "<b>x</b>" shows as written.
QLabel* make_label(QWidget* parent, const QString& text, const QFont& font, const QColor& color, int wrap_width = 0);

// A tooltip that shows `text` as written: Qt takes a tooltip that looks like markup for rich text, so
// such a text is handed over escaped.
QString plain_tooltip(const QString& text);

// Puts `content` into a margin-free layout of `page` the first time `page` is shown. Until then nothing
// on it is measured or laid out, so a hidden page costs the window's first frame nothing.
void lay_out_when_first_shown(QWidget* page, QWidget* content);

// A plain container painted in one colour.
QWidget* make_surface(QWidget* parent, const QColor& background);

// A button with a style role (ACCENT_BUTTON or ALT_BUTTON), reached with Tab; Enter and Space press it
// while it has the keyboard focus.
QPushButton* make_button(QWidget* parent, const QString& text, const char* style_role);

// Gives a widget its style role; the application style sheet does the rest.
void set_style_role(QWidget* widget, const char* style_role);

} // namespace morvane
