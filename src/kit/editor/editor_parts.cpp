/*
 * Builds the widgets an editor form is made of: labels, hints, fields with a line of text under
 * them, pick rows, a searchable list, switches, choice tiles and small read-only displays. The
 * free functions return widgets without a parent, so the layout or caller that takes one becomes
 * its owner. Taps go out through callbacks given at construction; a switch or a choice grid does
 * not change its own value on a tap but waits for its owner to call the setter. Object names are
 * more than labels here, since some code finds its child blocks by them. Sizes pass through the
 * display scale, and colours come from the editor palette.
 */
#include "kit/editor/editor_parts.h"
#include "kit/layout/paint_direction.h"
#include "kit/theme/colour_roles.h"

#include "domain/common/bidi_text.h"
#include "kit/editor/editor_palette.h"
#include "kit/input/follow_text_direction.h"
#include "kit/layout/flow_layout.h"
#include "kit/style/kit_styles.h"
#include "kit/text/text_block.h"
#include "kit/theme/display_scale.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace velora {

namespace {

// The block is created without a parent, so each caller must put it in a layout or it leaks.
TextBlock* line(const QString& text, const TextStyle& style, bool single = true) {
    auto* block = new TextBlock(text, style);
    block->setSingleLine(single);
    return block;
}

// A painted rounded box behind a row's content.
class Box : public QWidget {
public:
    // A colour with zero alpha switches its part off, so one class serves as a bordered card, a
    // borderless chip or a thin separator.
    Box(QColor fill, QColor border, qreal radius, qreal borderWidth = 1)
        : m_fill(fill), m_border(border), m_radius(radius), m_width(borderWidth) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal w = dp(m_width);
        p.setPen(m_border.alpha() ? QPen(m_border, w) : QPen(Qt::NoPen));
        p.setBrush(m_fill.alpha() ? QBrush(m_fill) : QBrush(Qt::NoBrush));
        // The stroke is centred on the path, so the rectangle shrinks by half the pen width on
        // each side to keep the whole border inside the widget. A border of 2 pixels moves each
        // edge in by 1.
        p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), dp(m_radius),
                          dp(m_radius));
    }

private:
    QColor m_fill;
    QColor m_border;
    qreal m_radius;
    qreal m_width;
};

// Whether `text` holds an Arabic letter.
bool holdsArabic(const QString& text) {
    // Tests the direction class and not the script, so letters of other right-to-left scripts
    // count too. Arabic-Indic digits have a class of their own and do not count, so a line of such
    // digits alone is still treated as figures.
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.direction() == QChar::DirAL || c.direction() == QChar::DirR;
    });
}

// A tile's second line: figures alone ("2–8°") stand left to right in the
// figure face; a line with words ("أقل من 25°") reads from the right in the
// sans face, its figure and degree sign kept together as one left-to-right
// run after the words (left alone, the bidi rules move the degree sign next
// to the word and reverse a range).
TextBlock* choiceSubLine(const QString& sub) {
    if (!holdsArabic(sub)) {
        auto* block = line(sub, ev::figures(ev::muted, 11.5, 400));
        block->setLtr(true);
        return block;
    }
    // Walks back from the end to just after the last right-to-left letter. For "أقل من 25°", ten
    // characters long, it stops at 6, leaving "أقل من" as the words and "25°" as the figures. The
    // check above guarantees such a letter, so the words are not empty here.
    qsizetype words = sub.size();
    while (words > 0 && sub[words - 1].direction() != QChar::DirAL &&
           sub[words - 1].direction() != QChar::DirR)
        --words;
    // The space before the figures is trimmed off because exactly one is added back below. A line
    // that ends in a letter has no figures and is shown unchanged.
    const QString figures = sub.mid(words).trimmed();
    QString shown = sub.left(words);
    if (!figures.isEmpty())
        shown += QLatin1Char(' ') + isolate(figures, {.leftToRight = true, .unbroken = true});
    return line(shown, ev::text(ev::muted, 11.5));
}

}  // namespace

// Lays out the text, an optional star and an optional info button from the start edge. EvField
// builds its label row with this and then looks up the parts by object name.
QWidget* evLabel(const QString& text, bool required, const QString& tooltip) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("evLabel"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(dpi(5));
    auto* label = line(text, ev::text(ev::body, 12.5, 700));
    // EvField finds the block by this name and setLabel writes to it through that pointer, so the
    // name must be the same in both places.
    label->setObjectName(QStringLiteral("evLabelText"));
    layout->addWidget(label);
    // The star is created only for a required label, so the search for it in EvField finds nothing
    // for an optional one.
    if (required) {
        auto* star = line(QStringLiteral("*"), ev::text(ev::error, 12.5, 700));
        star->setObjectName(QStringLiteral("evRequired"));
        layout->addWidget(star);
    }
    if (!tooltip.isEmpty()) {
        // The tap does nothing on purpose: the button exists to carry the tooltip.
        auto* info = new HoverButton([] {});
        info->setObjectName(QStringLiteral("evLabelInfo"));
        info->setTip(tooltip);
        info->setFixedSize(dpi(16), dpi(16));
        info->setPainter([](QPainter& p, const QRectF& r, const HoverButton::Look&) {
            p.setRenderHint(QPainter::Antialiasing);
            EvIcon::paint(p, r, EvGlyph::info, ev::muted);
        });
        layout->addWidget(info);
    }
    // The stretch takes up the spare width, so the star and the button stay next to the text
    // instead of spreading out.
    layout->addStretch(1);
    return row;
}

// Unlike the blocks made by line(), this one is not set to a single line. The styles and names of
// both kinds are repeated in EvField::refresh, which switches one block between them, so a change
// here belongs there too.
TextBlock* evHint(const QString& text, bool error) {
    auto* block =
        new TextBlock(text, error ? ev::text(ev::error, 12, 700) : ev::text(ev::muted, 11.5));
    block->setObjectName(error ? QStringLiteral("evError") : QStringLiteral("evHint"));
    return block;
}

// A tight heading drops the gap above it, for use where the surrounding layout already gives
// enough room.
QWidget* evSub(const QString& text, bool tight) {
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("evSub"));
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, tight ? 0 : dpi(4), 0, 0);
    layout->addWidget(line(text, ev::text(ev::primary, 13, 800)));
    return holder;
}

// With no border and a fixed height, only the fill of the box shows, as a thin line across the
// full width.
QWidget* evSep() {
    auto* sep = new Box(ev::hairline, Roles::none(), 0.5, 0);
    sep->setObjectName(QStringLiteral("evSep"));
    sep->setFixedHeight(dpi(1));
    return sep;
}

// Equal stretch gives both sides the same share of the width. A null side becomes an empty widget,
// so the other keeps its half and does not spread over the row. Top alignment keeps the two labels
// level when an error line makes one field taller.
QWidget* evTwo(QWidget* first, QWidget* second) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("evTwo"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(dpi(10));
    layout->addWidget(first ? first : new QWidget, 1, Qt::AlignTop);
    layout->addWidget(second ? second : new QWidget, 1, Qt::AlignTop);
    return row;
}

EvField::EvField(const QString& label, QWidget* control, bool required, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("evField"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(dpi(6));
    auto* labelRow = evLabel(label, required);
    // The label row hands back a plain widget, so its parts are fetched by name. The star pointer
    // is null when the field is not required.
    m_label = labelRow->findChild<TextBlock*>(QStringLiteral("evLabelText"));
    m_star = labelRow->findChild<QWidget*>(QStringLiteral("evRequired"));
    m_layout->addWidget(labelRow);
    m_layout->addWidget(control);
    // One block serves for both the hint and the error. It starts empty and hidden, and refresh()
    // gives it a style, a name and text when there is something to show.
    m_under = evHint(QString(), false);
    m_layout->addWidget(m_under);
    m_under->hide();
    // Listens to the whole application because the control may be made of several widgets, any of
    // which can take the focus. Moving between two children leaves the flag as it is and causes no
    // refresh. When the application loses focus the new widget is null, which counts as outside
    // and hides the hint.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        const bool inside = now && isAncestorOf(now);
        if (inside != m_focusInside) {
            m_focusInside = inside;
            refresh();
        }
    });
}

// A widget being torn down may still move the focus: stop listening first.
EvField::~EvField() {
    // Qt would drop this connection by itself only in the QObject destructor. By then the members
    // that refresh() reads are gone, while the child widgets are deleted before that and can still
    // change the focus.
    disconnect(qApp, nullptr, this, nullptr);
}

// No value clears the error and lets the hint return if the focus is inside. An empty string still
// counts as an error and keeps the hint away.
void EvField::setError(const std::optional<QString>& error) {
    m_error = error;
    refresh();
}

// The hint is stored even when it cannot be shown yet; it appears once the focus enters the field
// and no error is set.
void EvField::setHint(const std::optional<QString>& hint) {
    m_hint = hint;
    refresh();
}

void EvField::setLabel(const QString& label) {
    m_label->setText(label);
}

std::optional<QString> EvField::shownText() const {
    // isHidden() reports an explicit hide() and not whether the window is on screen, so the answer
    // is also right for a field whose window has not been opened.
    if (m_under->isHidden())
        return std::nullopt;
    return m_under->text();
}

// Decides what stands under the control, in order: an error whenever one is set, then the hint
// while the focus is inside, otherwise nothing. Everything that changes one of these three inputs
// must call this.
void EvField::refresh() {
    if (m_error) {
        m_under->setObjectName(QStringLiteral("evError"));
        m_under->setStyle(ev::text(ev::error, 12, 700));
        m_under->setText(*m_error);
        m_under->show();
    } else if (m_hint && m_focusInside) {
        m_under->setObjectName(QStringLiteral("evHint"));
        m_under->setStyle(ev::text(ev::muted, 11.5));
        m_under->setText(*m_hint);
        m_under->show();
    } else {
        m_under->hide();
    }
}

namespace {

// Without an action text there is no link, and the note is built with a null one. With a text but
// no callback the link is still shown, in the muted colour.
HoverButton* evNoteLink(const QString& action, std::function<void()> onAction) {
    if (action.isEmpty())
        return nullptr;
    // Must be read before the callback is moved into the button, since a moved-from function no
    // longer tells whether it held a target.
    const bool active = static_cast<bool>(onAction);
    auto* link = new HoverButton(std::move(onAction));
    link->setObjectName(QStringLiteral("evNoteAction"));
    link->setAccessibleName(action);
    auto* linkLayout = new QHBoxLayout(link);
    linkLayout->setContentsMargins(dpi(2), dpi(2), dpi(2), dpi(2));
    linkLayout->addWidget(line(action, ev::text(active ? ev::primaryText : ev::muted, 12.5, 800)));
    return link;
}

}  // namespace

// Makes the link first and passes it to the constructor below, which needs the same pointer twice:
// for the parts of the base note and for m_link.
EvNote::EvNote(const QString& text, bool warn, const QString& action,
               std::function<void()> onAction, QWidget* parent)
    : EvNote(text, warn, evNoteLink(action, std::move(onAction)), parent) {}

EvNote::EvNote(const QString& text, bool warn, HoverButton* link, QWidget* parent)
    : Note(
          text, warn ? st::warnNotePlain : st::infoNotePlain,
          [&] {
              // The base class needs its parts before the body of this constructor could run, so
              // they are put together in a lambda that is called on the spot.
              Note::Parts parts;
              parts.after = link;
              parts.name = QStringLiteral("evNote");
              parts.textStyle = ev::text(ev::body, 12.5);
              return parts;
          }(),
          parent),
      m_link(link) {}

EvPickRow::EvPickRow(const QString& label, std::function<void()> onTap, bool required,
                     QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("evPickRow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(dpi(6));
    layout->addWidget(evLabel(label, required));
    m_button = new HoverButton(std::move(onTap));
    m_button->setObjectName(QStringLiteral("evPickRowButton"));
    m_button->setAccessibleName(label);
    m_button->setFixedHeight(dpi(46));
    m_button->setFocusRadius(12);
    // The painter reads m_error, which is created further down. That works because nothing is
    // painted until the constructor has returned; the painter must not be run earlier.
    m_button->setPainter([this](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        p.setRenderHint(QPainter::Antialiasing);
        // The hidden state of the error line is the only record that the row is in error, so the
        // border and the message cannot disagree.
        const bool bad = !m_error->isHidden();
        p.setPen(QPen(bad ? ev::error : ev::line, dp(1)));
        p.setBrush(look.hover > 0.5 ? ev::white : ev::surface);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), dp(12), dp(12));
        const qreal g = dp(16);
        const QRectF glyph =
            QStyle::alignedRect(m_button->layoutDirection(), Qt::AlignLeft, QSize(int(g), int(g)),
                                r.adjusted(dp(14), 0, -dp(14), 0).toRect());
        EvIcon::paint(p, QRectF(glyph.left(), r.center().y() - g / 2, g, g), EvGlyph::chevL,
                      ev::muted);
    });
    auto* inner = new QHBoxLayout(m_button);
    inner->setContentsMargins(dpi(14), 0, dpi(40), 0);
    m_value = line(QStringLiteral("اختر"), ev::text(ev::muted, 14.5, 500));
    m_value->setObjectName(QStringLiteral("evPickRowValue"));
    inner->addWidget(m_value, 1);
    layout->addWidget(m_button);
    m_error = evHint(QString(), true);
    m_error->hide();
    layout->addWidget(m_error);
}

// No value brings back the muted prompt word; a value is shown in darker, heavier type. An empty
// string counts as a value and leaves the row blank instead of showing the prompt.
void EvPickRow::setValue(const std::optional<QString>& value) {
    m_current = value;
    m_value->setText(value.value_or(QStringLiteral("اختر")));
    m_value->setStyle(value ? ev::text(ev::ink, 14.5, 700) : ev::text(ev::muted, 14.5, 500));
}

void EvPickRow::setError(const std::optional<QString>& error) {
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    // The button draws its border from the state of the error line, and changing that line does
    // not repaint the button, so it is asked for here.
    m_button->update();
}

// Returns what is on screen, so with no value set it gives the prompt word and not an empty
// string.
QString EvPickRow::shownValue() const {
    return m_value->text();
}

EvPickerList::EvPickerList(QList<EvPickerItem> items, QVariant selected,
                           std::function<void(const QVariant&)> onSelect, const QString& emptyText,
                           QWidget* parent)
    : QWidget(parent),
      m_items(std::move(items)),
      m_selected(std::move(selected)),
      m_onSelect(std::move(onSelect)) {
    setObjectName(QStringLiteral("evPickerList"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(dpi(12));
    auto* box = new Box(ev::surface, Roles::none(), 12, 0);
    box->setFixedHeight(dpi(44));
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(dpi(12), 0, dpi(12), 0);
    boxLayout->setSpacing(dpi(8));
    boxLayout->addWidget(new EvIcon(EvGlyph::search, 16, ev::muted));
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("evPickerSearch"));
    m_search->setFrame(false);
    m_search->setPlaceholderText(QStringLiteral("بحث"));
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    m_search->setFont(ev::text(ev::ink, 14.5).font());
    boxLayout->addWidget(m_search, 1);
    layout->addWidget(box);
    // Concerns a list that was given no items at all. A search that matches nothing leaves the
    // rows empty without showing this text.
    if (m_items.isEmpty() && !emptyText.isEmpty()) {
        m_empty = evHint(emptyText, false);
        m_empty->setObjectName(QStringLiteral("evPickerEmpty"));
        layout->addWidget(m_empty);
    }
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Keeps the scroll area out of the focus chain, so that the focus passes between the search
    // field and the rows without stopping on the frame.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
    m_scroll = scroll;
    // The same filter is put on each row in rebuild(), so the keys of the search field and of the
    // rows all arrive in onKey().
    m_search->installEventFilter(this);
    followTextDirection(m_search, layoutDirection());
    // Each edit may change the direction of the typed text as well as the matches, so both are
    // worked out again.
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        followTextDirection(m_search, layoutDirection());
        rebuild();
    });
    rebuild();
}

// A change of layout direction does not alter the text, so textChanged does not fire; the field's
// direction has to be set again from here.
void EvPickerList::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange && m_search)
        followTextDirection(m_search, layoutDirection());
}

bool EvPickerList::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees a key before the widget does. When onKey() returns true the widget never
    // gets it; otherwise it handles the key as usual.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        if (onKey(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event)))
            return true;
    } else if (event->type() == QEvent::FocusIn && watched != m_search && m_scroll) {
        // Moving through the rows with the keyboard scrolls the focused one into view. The search
        // field lies outside the scroll area and is left out.
        m_scroll->ensureWidgetVisible(static_cast<QWidget*>(watched), 0, 0);
    }
    return QWidget::eventFilter(watched, event);
}

bool EvPickerList::onKey(QWidget* from, QKeyEvent* key) {
    const QList<HoverButton*> shown = rows();
    // The search field counts as position -1, just above the first row at 0, so a single "next
    // row" step covers both.
    const int at = from == m_search ? -1 : int(shown.indexOf(static_cast<HoverButton*>(from)));
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (key->key() == Qt::Key_Down) {
        // From the search field this goes to row 0. On the last of three rows, at is 2 and 3 is
        // not below 3, so the focus stays, but the key is still consumed.
        if (at + 1 < shown.size())
            shown[at + 1]->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (key->key() == Qt::Key_Up) {
        // The first row leads back to the search field. In the search field itself at is -1,
        // neither branch applies, and the key is consumed without effect.
        if (at > 0)
            shown[at - 1]->setFocus(Qt::BacktabFocusReason);
        else if (at == 0)
            m_search->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    if (from == m_search) {
        if (enter) {
            // The first match of what was typed; nothing without a query.
            if (!m_search->text().trimmed().isEmpty() && !shown.isEmpty())
                shown.first()->activate();
            return true;
        }
        return false;
    }
    // A row: Enter and Space are its own; printable keys go on in the search.
    const QString text = key->text();
    // Combinations with Ctrl or Alt are left alone, so shortcuts keep working while a row has the
    // focus.
    if (!enter && key->key() != Qt::Key_Space && !text.isEmpty() && text.front().isPrint() &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // The reason given matters: a line edit selects all its text when it gains focus by Tab,
        // and insert() would then replace the query instead of adding to it. The insertion fires
        // textChanged, which rebuilds the list and retires the row that received this key.
        m_search->setFocus(Qt::OtherFocusReason);
        m_search->insert(text);
        return true;
    }
    return false;
}

// Replaces all rows with those that match the search text. It runs once from the constructor and
// again at every edit.
void EvPickerList::rebuild() {
    // Rows go later: a key typed on a row rebuilds the list while the row
    // is still handling it.
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Deletion waits for the event loop, so the old row is hidden at once to keep it from
            // showing together with the new ones. It has already left the layout, so rows() no
            // longer returns it.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands over the layout item, which is separate from the widget. For the trailing
        // stretch there is no widget and this is the only thing to free.
        delete item;
    }
    // Both sides are lowercased for a search that ignores case. An empty query is contained in
    // every text, so all items are shown.
    const QString query = m_search->text().toLower();
    for (const EvPickerItem& item : m_items) {
        // Label and extra are searched as one text, so a match may span the two: "x c" finds an
        // item with label "Box" and extra "carton".
        if (!(item.label + QLatin1Char(' ') + item.extra).toLower().contains(query))
            continue;
        const bool chosen = item.value == m_selected;
        const QVariant value = item.value;
        // The row holds its own copy of the value, since the tap comes long after the loop.
        // Tapping reports the value and does not itself move the check mark.
        auto* row = new HoverButton([this, value] { m_onSelect(value); });
        row->setObjectName(QStringLiteral("evPickerRow"));
        row->setAccessibleName(item.label);
        row->setMinimumHeight(dpi(50));
        row->setPainter([](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
            if (look.hover > 0.5)
                p.fillRect(r, ev::surface);
            p.fillRect(QRectF(r.left(), r.bottom() - dp(1), r.width(), dp(1)), ev::hairline);
        });
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(dpi(4), 0, dpi(4), 0);
        rowLayout->addWidget(
            line(item.label, chosen ? ev::text(ev::primary, 15, 800) : ev::text(ev::ink, 15, 600)),
            1);
        if (chosen)
            rowLayout->addWidget(new EvIcon(EvGlyph::check, 17, ev::primary));
        // Rows are new after every rebuild, so each needs the filter again or the arrow keys and
        // typing would stop working on it.
        row->installEventFilter(this);
        m_list->addWidget(row);
    }
    // Keeps a short list at the top. It is the last layout item and is cleared with the rows on
    // the next rebuild.
    m_list->addStretch(1);
}

// Reads the labels back from the accessible names that rebuild() gives the rows, in the order
// shown.
QStringList EvPickerList::shownLabels() const {
    QStringList labels;
    for (HoverButton* row : rows())
        labels.append(row->accessibleName());
    return labels;
}

QList<HoverButton*> EvPickerList::rows() const {
    QList<HoverButton*> out;
    for (int i = 0; i < m_list->count(); ++i) {
        // The trailing stretch has no widget; the cast then yields null and the item is skipped.
        // The order is that of the layout, which onKey() relies on to find the neighbouring row.
        if (auto* row = qobject_cast<HoverButton*>(m_list->itemAt(i)->widget()))
            out.append(row);
    }
    return out;
}

EvBarcodeRow::EvBarcodeRow(const QString& code, bool primary, std::function<void()> onRemove,
                           QWidget* parent)
    : QWidget(parent), m_code(code) {
    setObjectName(QStringLiteral("evBarcodeRow"));
    setFixedHeight(dpi(42));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(dpi(12), 0, dpi(5), 0);
    layout->setSpacing(dpi(8));
    auto* text = line(code, ev::figures(ev::ink, 14, 700));
    // Keeps the code in left-to-right order inside a right-to-left form.
    text->setLtr(true);
    layout->addWidget(text);
    if (primary) {
        auto* badge = new Box(ev::infoTint, Roles::none(), 9, 0);
        badge->setObjectName(QStringLiteral("evPrimaryBadge"));
        auto* badgeLayout = new QHBoxLayout(badge);
        badgeLayout->setContentsMargins(dpi(8), dpi(2), dpi(8), dpi(2));
        badgeLayout->addWidget(line(QStringLiteral("أساسي"), ev::text(ev::primaryText, 11, 700)));
        layout->addWidget(badge);
    }
    layout->addStretch(1);
    // The cross only calls the callback. The row does not delete itself, so its owner has to take
    // it away.
    m_remove = new HoverButton(std::move(onRemove));
    m_remove->setObjectName(QStringLiteral("evBarcodeRemove"));
    m_remove->setAccessibleName(QStringLiteral("حذف"));
    m_remove->setFixedSize(dpi(32), dpi(32));
    m_remove->setPainter([](QPainter& p, const QRectF& r, const HoverButton::Look&) {
        p.setRenderHint(QPainter::Antialiasing);
        const qreal g = dp(14);
        EvIcon::paint(p, QRectF(r.center().x() - g / 2, r.center().y() - g / 2, g, g),
                      EvGlyph::close, ev::muted);
    });
    layout->addWidget(m_remove);
}

void EvBarcodeRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ev::line, dp(1)));
    p.setBrush(ev::white);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), dp(11), dp(11));
}

EvToggle::EvToggle(const QString& title, const QString& subtitle, bool value,
                   std::function<void(bool)> onChanged, QWidget* parent)
    : HoverButton(parent), m_title(title), m_subtitle(subtitle), m_value(value) {
    setObjectName(QStringLiteral("evToggle"));
    setAccessibleName(title);
    // Reports the value wanted and leaves m_value alone. With the switch off a tap sends true, and
    // until the owner calls setValue(true) the switch stays off and another tap sends true again.
    setOnTap([this, onChanged = std::move(onChanged)] { onChanged(!m_value); });
    setMinimumHeight(dpi(56));
    // The knob is put straight at its end position, so a switch that starts on does not slide
    // there when it first appears.
    m_knob = value ? 1 : 0;
    m_animation.setDuration(180);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_knob = v.toReal();
        update();
    });
}

void EvToggle::setValue(bool value) {
    if (m_value == value)
        return;
    m_value = value;
    m_animation.stop();
    // Starts from where the knob is now and not from the opposite end. If it is turned back at 0.4
    // on its way to 1, it runs from 0.4 to 0 without a jump.
    m_animation.setStartValue(m_knob);
    m_animation.setEndValue(value ? 1.0 : 0.0);
    m_animation.start();
}

QSize EvToggle::sizeHint() const {
    // Adds up the same line styles and the same gap that paintButton() uses, so the two must
    // change together. The padding comes on top and the result does not go below the minimum
    // height: at a scale of 1, texts of 45 give 61, while texts of 20 give 56.
    const qreal texts = ShapedText::lineHeight(ev::text(ev::ink, 14, 700), m_title) +
                        (m_subtitle.isEmpty()
                             ? 0
                             : dp(2) + ShapedText::lineHeight(ev::text(ev::muted, 12), m_subtitle));
    return QSize(dpi(300), std::max(dpi(56), static_cast<int>(std::ceil(texts + dp(16)))));
}

void EvToggle::paintButton(QPainter& p, const Look&) {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(dp(14), 0, -dp(14), 0);
    const PaintDirection dir(this);
    const QSizeF track(dp(46), dp(28));
    // The switch at the end edge, the texts before it.
    const qreal trackLeft = dir.atEnd(r, track.width()).left();
    const QRectF trackBox(QPointF(trackLeft, r.center().y() - track.height() / 2), track);
    const QColor off = ev::handle;
    QColor colour;
    // Mixes each channel in proportion to the knob's position, so the colour changes along with
    // the slide: 0 gives the off colour, 1 the primary one and 0.5 the point halfway between.
    colour.setRgbF(off.redF() + (ev::primary.redF() - off.redF()) * m_knob,
                   off.greenF() + (ev::primary.greenF() - off.greenF()) * m_knob,
                   off.blueF() + (ev::primary.blueF() - off.blueF()) * m_knob);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(trackBox, track.height() / 2, track.height() / 2);
    const qreal knob = dp(22);
    // The knob's offset runs from 3 to 21. With a knob of 22 in a track of 46, that leaves a
    // margin of 3 at either end, the same as above and below it in the height of 28.
    const qreal travel = dp(3) + dp(18) * m_knob;
    const qreal knobLeft = dir.atStart(dir.afterStart(trackBox, travel), knob).left();
    // The shadow is the same circle half a unit lower, drawn first so that the knob covers all but
    // its lower rim.
    p.setBrush(Roles::knobShadow());
    p.drawEllipse(QRectF(knobLeft, trackBox.top() + dp(3.5), knob, knob));
    p.setBrush(ev::white);
    p.drawEllipse(QRectF(knobLeft, trackBox.top() + dp(3), knob, knob));
    // The title and its note through the shaped text, stacked and centred:
    // a box as tall as their ink keeps the marks of "ة" and the harakat.
    const QRectF texts = dir.beforeEnd(r, track.width() + dp(12));
    const ShapedTextOptions one{
        .width = texts.width(), .singleLine = true, .direction = dir.direction()};
    const ShapedText title = ShapedText::shape(m_title, ev::text(ev::ink, 14, 700), one);
    const ShapedText note = ShapedText::shape(m_subtitle, ev::text(ev::muted, 12), one);
    const qreal gap = m_subtitle.isEmpty() ? 0 : dp(2);
    // An empty note adds neither height nor gap, which centres the title alone. With a title of
    // 20, a note of 16 and a gap of 2 the total is 38; in a row 56 high the title starts at 9 and
    // the note at 31.
    const qreal total = title.height() + (m_subtitle.isEmpty() ? 0 : gap + note.height());
    const qreal top = r.center().y() - total / 2;
    title.draw(p, QRectF(texts.left(), top, texts.width(), title.height()), Qt::AlignLeading);
    if (!m_subtitle.isEmpty()) {
        note.draw(p, QRectF(texts.left(), top + title.height() + gap, texts.width(), note.height()),
                  Qt::AlignLeading);
    }
}

QWidget* evToggles(const QList<EvToggle*>& toggles) {
    auto* box = new Box(ev::white, ev::line, 14);
    box->setObjectName(QStringLiteral("evToggles"));
    auto* layout = new QVBoxLayout(box);
    // The margin keeps the rows off the border, which the box paints beneath its children and
    // which they could otherwise cover.
    layout->setContentsMargins(dpi(1), dpi(1), dpi(1), dpi(1));
    layout->setSpacing(0);
    for (int i = 0; i < toggles.size(); ++i) {
        // Separators go between rows only: three toggles get two, and a single one gets none.
        if (i > 0)
            layout->addWidget(evSep());
        layout->addWidget(toggles[i]);
    }
    return box;
}

EvChoiceGrid::EvChoiceGrid(QList<EvChoice> choices, QVariant selected,
                           std::function<void(const QVariant&)> onSelect, QWidget* parent)
    : QWidget(parent), m_choices(std::move(choices)), m_selected(std::move(selected)) {
    setObjectName(QStringLiteral("evChoiceGrid"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(dpi(8));
    for (const EvChoice& choice : m_choices) {
        const QVariant value = choice.value;
        // Each tile keeps its own copy of the callback and the value. A tap reports the choice,
        // and the grid changes only when setSelected() is called.
        auto* tile = new HoverButton([onSelect, value] { onSelect(value); });
        tile->setObjectName(QStringLiteral("evChoiceTile"));
        tile->setAccessibleName(choice.label);
        tile->setMinimumHeight(dpi(56));
        tile->setFocusRadius(12);
        // The painter compares with m_selected when it draws, so a new selection needs no new
        // painter, just a repaint.
        tile->setPainter([this, value](QPainter& p, const QRectF& r, const HoverButton::Look&) {
            p.setRenderHint(QPainter::Antialiasing);
            const bool chosen = value == m_selected;
            p.setPen(QPen(chosen ? ev::primary : ev::line, dp(1.5)));
            p.setBrush(chosen ? ev::infoTint : Roles::none());
            p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), dp(12), dp(12));
        });
        auto* column = new QVBoxLayout(tile);
        column->setContentsMargins(dpi(6), dpi(8), dpi(6), dpi(8));
        column->setSpacing(dpi(2));
        auto* label = line(choice.label, ev::text(ev::ink, 13.5, 700));
        label->setObjectName(QStringLiteral("evChoiceLabel"));
        label->setAlign(TextBlock::Align::center);
        column->addWidget(label);
        auto* sub = choiceSubLine(choice.sub);
        sub->setObjectName(QStringLiteral("evChoiceSub"));
        sub->setAlign(TextBlock::Align::center);
        column->addWidget(sub);
        // Tiles are added in the order of m_choices, so the same index means the same choice in
        // both lists. setSelected() depends on that.
        m_tiles.append(tile);
    }
    // The tiles are in no layout until this call gives them their cells. The call after it sets
    // the label colours for the initial selection.
    place();
    setSelected(m_selected);
}

void EvChoiceGrid::setSelected(const QVariant& selected) {
    m_selected = selected;
    for (int i = 0; i < m_tiles.size(); ++i) {
        const bool chosen = m_choices[i].value == m_selected;
        // The label is a child block with its own style, so it is restyled here, while the frame
        // and fill follow from the repaint below.
        if (auto* label = m_tiles[i]->findChild<TextBlock*>(QStringLiteral("evChoiceLabel")))
            label->setStyle(ev::text(chosen ? ev::primaryText : ev::ink, 13.5, 700));
        m_tiles[i]->update();
    }
}

// Expects 1 to 4 columns: place() divides by this number and sets the stretch of the first four
// columns only.
void EvChoiceGrid::setColumns(int columns) {
    if (columns == m_columns)
        return;
    m_columns = columns;
    place();
}

void EvChoiceGrid::place() {
    auto* grid = static_cast<QGridLayout*>(layout());
    // Takes every tile out of its old cell before any is placed, so no tile is entered in the grid
    // twice. This neither hides nor deletes the tiles.
    for (HoverButton* tile : m_tiles)
        grid->removeWidget(tile);
    // Fills row by row: with 3 columns, the tile at index 4 goes to row 1, column 1.
    for (int i = 0; i < m_tiles.size(); ++i)
        grid->addWidget(m_tiles[i], i / m_columns, i % m_columns);
    // Columns no longer in use go back to zero stretch. Without that, a change from 4 columns to 2
    // would leave two empty ones taking half the width.
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, c < m_columns ? 1 : 0);
}

EvMarginPill::EvMarginPill(double percent, QWidget* parent) : QWidget(parent), m_percent(percent) {
    setObjectName(QStringLiteral("evMarginPill"));
}

void EvMarginPill::setPercent(double percent) {
    m_percent = percent;
    // The width follows from the text, so the layout must ask for the size again as well as
    // repaint the pill.
    updateGeometry();
    update();
}

QString EvMarginPill::text() const {
    // A whole number is shown without a decimal and any other with one: 25 gives "25%" and 18.5
    // gives "18.5%".
    const bool whole = m_percent == std::round(m_percent);
    return QStringLiteral("هامش ") + QString::number(m_percent, 'f', whole ? 0 : 1) +
           QStringLiteral("%");
}

// Three bands, each including its lower limit: from 25, from 18 up to 25, and everything below,
// negative margins included. paintEvent() tests the same limits for the fill, so both must change
// together.
QColor EvMarginPill::textColor() const {
    if (m_percent >= 25)
        return T::greenDark;
    if (m_percent >= 18)
        return ev::primaryText;
    return Roles::marginLowInk;
}

QSize EvMarginPill::sizeHint() const {
    // Measures in the size and weight that paintEvent() draws with; a different font there would
    // make the text too wide or too narrow for the pill.
    const QFontMetricsF metrics(ev::text(ev::ink, 12, 800).font());
    return QSize(int(metrics.horizontalAdvance(text()) + dp(20)), dpi(24));
}

void EvMarginPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = Roles::marginLowSoft;
    if (m_percent >= 25)
        fill = Roles::marginGoodSoft;
    else if (m_percent >= 18)
        fill = ev::infoTint;
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // A radius of half the height rounds the ends into full half circles at any scale.
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.setFont(ev::text(ev::ink, 12, 800).font());
    p.setPen(textColor());
    p.drawText(rect(), Qt::AlignCenter, text());
}

QWidget* evUnitChips(const QList<EvUnitChip>& chips) {
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("evUnitChips"));
    auto* flow = new FlowLayout(holder, 6, 6);
    for (const EvUnitChip& chip : chips) {
        auto* pill = new Box(ev::infoTint, Roles::none(), 12, 0);
        pill->setObjectName(QStringLiteral("evUnitChip"));
        // The chip is read as one phrase, such as "Box = 12 piece", though it is drawn as three
        // blocks so that the count can have the figure style.
        pill->setAccessibleName(chip.unit + QStringLiteral(" = ") + QString::number(chip.count) +
                                QLatin1Char(' ') + chip.other);
        auto* layout = new QHBoxLayout(pill);
        layout->setContentsMargins(dpi(10), dpi(4), dpi(10), dpi(4));
        layout->setSpacing(dpi(4));
        layout->addWidget(line(chip.unit + QStringLiteral(" ="), ev::text(ev::body, 12)));
        layout->addWidget(line(QString::number(chip.count), ev::figures(ev::primaryText, 12, 700)));
        layout->addWidget(line(chip.other, ev::text(ev::body, 12)));
        flow->addWidget(pill);
    }
    return holder;
}

// Sets a group of unit controls apart with a separator above it. The box takes ownership of the
// children through its layout.
QWidget* evUnitBox(const QList<QWidget*>& children) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("evUnitBox"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(dpi(12));
    layout->addWidget(evSep());
    layout->addSpacing(dpi(2));
    for (QWidget* child : children)
        layout->addWidget(child);
    return box;
}

QWidget* evDiff(const QList<EvChange>& rows) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("evDiff"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The frame takes no keyboard focus, as nothing inside it can be edited.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* box = new Box(ev::white, ev::line, 14);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(dpi(14), dpi(4), dpi(14), dpi(4));
    layout->setSpacing(0);
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0)
            layout->addWidget(evSep());
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("evDiffRow"));
        row->setAccessibleName(rows[i].label);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, dpi(10), 0, dpi(10));
        rowLayout->setSpacing(dpi(6));
        rowLayout->addWidget(line(rows[i].label, ev::text(ev::muted, 13.5, 700)));
        // The stretch keeps the label at the start edge and pushes the old and new values together
        // to the end.
        rowLayout->addStretch(1);
        const TextStyle struck = ev::text(ev::muted, 13.5).withStrikeThrough();
        auto* before = line(rows[i].before, struck);
        before->setObjectName(QStringLiteral("evDiffBefore"));
        rowLayout->addWidget(before);
        rowLayout->addWidget(new EvIcon(EvGlyph::chevL, 13, ev::muted));
        auto* after = line(rows[i].after, ev::text(ev::primaryText, 13.5, 700));
        after->setObjectName(QStringLiteral("evDiffAfter"));
        rowLayout->addWidget(after);
        layout->addWidget(row);
    }
    // The scroll area becomes the owner of the box and, being resizable, fits it to the available
    // width.
    scroll->setWidget(box);
    // The small minimum lets a low window squeeze the list, whose rows then scroll instead of
    // forcing the dialog to grow.
    scroll->setMinimumHeight(dpi(60));
    return scroll;
}

}  // namespace velora
