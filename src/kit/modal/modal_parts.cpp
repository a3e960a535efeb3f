// The static parts of dialog bodies: fields, notes, headings, key/value rows
// and bordered lists.

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "kit/controls/dashed_rule.h"
#include "kit/icon/ic.h"
#include "kit/layout/scale_hook.h"
#include "kit/modal/modal_field.h"
#include "kit/modal/modal_key_value.h"
#include "kit/modal/modal_list.h"
#include "kit/modal/modal_list_row.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_section.h"
#include "kit/style/kit_styles.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"

namespace velora {

namespace {

// A spacer widget instead of layout spacing, because it carries its own scale hook: its height is
// worked out again on each scale change without the owner doing anything.
QWidget* gap(qreal height, QWidget* parent) {
    auto* w = new QWidget(parent);
    onDisplayScale(w, [w, height] { w->setFixedHeight(dpi(height)); });
    return w;
}

}  // namespace

ModalField::ModalField(QWidget* child, QString label, QWidget* parent)
    : ModalField(child, ModalFieldOptions{.label = std::move(label)}, parent) {}

// Builds one column from top to bottom: label row, gap, child, gap, help. Each gap is added with
// the label or help it belongs to, so a field without them is just its child.
ModalField::ModalField(QWidget* child, ModalFieldOptions options, QWidget* parent)
    : QWidget(parent), m_child(child) {
    // These refer into `options`, which is held by value until the constructor ends; nothing may
    // move from it before they are read.
    const std::optional<QString>& label = options.label;
    const std::optional<QString>& help = options.help;
    setObjectName(QStringLiteral("modalField"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const TextStyle labelStyle = AppText::sans(11.5).withWeight(700).withColor(T::muted);
    if (label) {
        auto* row = new QHBoxLayout();
        row->setSpacing(0);
        auto* text = new TextBlock(*label, labelStyle, this);
        text->setObjectName(QStringLiteral("modalFieldLabel"));
        text->setMaxLines(2);
        row->addWidget(text, 0);
        // The mark belongs to the label row, so `required` shows nothing on a field without a
        // label.
        if (options.required) {
            auto* mark = new TextBlock(QStringLiteral("*"), labelStyle.withColor(T::orange), this);
            mark->setObjectName(QStringLiteral("modalFieldRequired"));
            mark->setSingleLine(true);
            // Fixed in width, so a long label wraps or is cut before the mark gives up room.
            mark->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
            row->addSpacing(dpi(2));
            row->addWidget(mark, 0, Qt::AlignTop);
        }
        // Takes the spare width, which keeps the mark next to a short label and not at the far
        // edge.
        row->addStretch(1);
        column->addLayout(row);
        column->addWidget(gap(5, this));
    }
    if (child) {
        child->setParent(this);
        column->addWidget(child);
    }
    if (help) {
        column->addWidget(gap(5, this));
        auto* text =
            new TextBlock(*help, AppText::sans(11).withColor(T::muted).withLineHeight(1.45), this);
        text->setObjectName(QStringLiteral("modalFieldHelp"));
        column->addWidget(text);
    }
    // Focus given to the field goes on to the child, so callers can focus the field without
    // knowing what it holds. A null child leaves the field with no proxy.
    setFocusProxy(child);
}

// The base is built before m_tone, so the style is looked up from the `tone` argument. The lambda
// is called on the spot to fill the parts within the base's argument list.
ModalNote::ModalNote(QString text, Tone tone, PosIcon icon, QWidget* parent)
    : Note(
          std::move(text), styleOf(tone),
          [&] {
              Note::Parts parts;
              parts.icon = icon;
              parts.name = QStringLiteral("modalNote");
              return parts;
          }(),
          parent),
      m_tone(tone) {}

// Warn and danger have styles of their own; accent, plain, ok and muted all end at infoNote, as
// does a value not listed here. background() and foreground() read the same style the constructor
// hands to the base, so they match what the note was given.
const NoteStyle& ModalNote::styleOf(Tone tone) {
    switch (tone) {
        case Tone::accent:
            return st::infoNote;
        case Tone::warn:
            return st::warnNote;
        case Tone::danger:
            return st::errorNote;
        case Tone::plain:
        case Tone::ok:
        case Tone::muted:
            break;
    }
    return st::infoNote;
}

QColor ModalNote::background(Tone tone) {
    return styleOf(tone).fill;
}

QColor ModalNote::foreground(Tone tone) {
    return styleOf(tone).ink;
}

// Stacks a gap of 20, the dashed rule, a gap of 15, the title and a gap of 11. The first section
// leaves out all that stands above the title, so a body does not open with a rule.
ModalSection::ModalSection(QString title, bool first, QWidget* parent)
    : QWidget(parent), m_first(first) {
    setObjectName(QStringLiteral("modalSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!first) {
        column->addWidget(gap(20, this));
        auto* rule = new DashedRule(std::nullopt, this);
        rule->setObjectName(QStringLiteral("modalSectionRule"));
        column->addWidget(rule);
        column->addWidget(gap(15, this));
    }
    auto* text = new TextBlock(
        std::move(title),
        AppText::sans(11).withWeight(800).withColor(T::muted).withLetterSpacing(0.4), this);
    text->setObjectName(QStringLiteral("modalSectionTitle"));
    column->addWidget(text);
    column->addWidget(gap(11, this));
}

// The label keeps its preferred width and the value gets what is left. From here on the options
// are read from m_options, since the argument has been moved from.
ModalKeyValue::ModalKeyValue(QString label, QString value, Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("modalKeyValue"));
    auto* row = new QHBoxLayout(this);
    auto* key = new TextBlock(std::move(label), AppText::sans(13).withColor(T::muted), this);
    key->setObjectName(QStringLiteral("modalKeyValueLabel"));
    key->setSingleLine(true);
    key->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(key, 0, Qt::AlignVCenter);
    const TextStyle style = (m_options.mono ? AppText::mono(13.5) : AppText::sans(13.5))
                                .withWeight(800)
                                .withColor(m_options.color.value_or(T::ink));
    m_value = new TextBlock(std::move(value), style, this);
    m_value->setObjectName(QStringLiteral("modalKeyValueValue"));
    m_value->setSingleLine(true);
    m_value->setLtr(m_options.ltr);
    // At the end of the row whatever the value's own direction.
    m_value->setAlign(m_options.ltr && layoutDirection() == Qt::RightToLeft
                          ? TextBlock::Align::start
                          : TextBlock::Align::end);
    // Ignored, with the stretch of 1 below, means the value's text length never widens the row: it
    // takes the room left beside the label, however long it is.
    m_value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(m_value, 1, Qt::AlignVCenter);
    // Margins and spacing are plain pixels once set on a layout, so they are computed again at
    // each scale change.
    onDisplayScale(this, [row] {
        row->setContentsMargins(dpMargins(0, 8, 0, 8));
        row->setSpacing(dpi(12));
    });
}

void ModalKeyValue::paintEvent(QPaintEvent*) {
    if (m_options.last) {
        return;
    }
    QPainter painter(this);
    // The line lies on the widget's last pixel row, inside the bottom margin, and stays 1 thick at
    // any display scale.
    painter.fillRect(QRectF(0, height() - 1, width(), 1), T::soft);
}

// Rows keep the order of the list, and null entries are skipped.
ModalList::ModalList(QList<QWidget*> rows, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("modalList"));
    auto* column = new QVBoxLayout(this);
    // Leaves the outermost pixel to the border: children paint over their parent, so rows reaching
    // the edge would cover it. It matches the unscaled pen of 1 in paintEvent().
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    for (QWidget* row : rows) {
        if (row) {
            row->setParent(this);
            column->addWidget(row);
        }
    }
}

void ModalList::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Moving in by half a pixel puts a pen 1 wide exactly on the outer pixels: in a width of 100
    // the path runs from 0.5 to 99.5 and the stroke covers 0 to 100. Along 0 itself half of it
    // would be clipped.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), dp(14), dp(14));
    painter.setPen(QPen(T::line, 1));
    painter.drawPath(path);
}

// The texts share one stretched column between `leading` and the value. Without `leading` nothing
// is reserved for it, so the texts begin at the row's margin.
ModalListRow::ModalListRow(QString title, QString subtitle, QString value, QWidget* leading,
                           QColor valueColor, bool first, QWidget* parent)
    : QWidget(parent), m_first(first) {
    setObjectName(QStringLiteral("modalListRow"));
    auto* row = new QHBoxLayout(this);
    if (leading) {
        leading->setParent(this);
        row->addWidget(leading, 0, Qt::AlignVCenter);
    }
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    auto* t = new TextBlock(std::move(title), AppText::sans(13).withWeight(700), this);
    t->setObjectName(QStringLiteral("modalListRowTitle"));
    t->setSingleLine(true);
    // Ignored in width, as for the subtitle, so long texts give way and the value, which is fixed,
    // keeps its full width.
    t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* s = new TextBlock(std::move(subtitle), AppText::sans(11).withColor(T::muted), this);
    s->setObjectName(QStringLiteral("modalListRowSubtitle"));
    s->setSingleLine(true);
    s->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    texts->addWidget(t);
    // Added along with the subtitle even when that text is empty.
    auto* between = gap(2, this);
    texts->addWidget(between);
    texts->addWidget(s);
    row->addLayout(texts, 1);
    auto* v = new TextBlock(std::move(value),
                            AppText::mono(13).withWeight(800).withColor(valueColor), this);
    v->setObjectName(QStringLiteral("modalListRowValue"));
    v->setSingleLine(true);
    v->setLtr(true);
    v->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(v, 0, Qt::AlignVCenter);
    onDisplayScale(this, [row] {
        row->setContentsMargins(dpMargins(13, 11, 13, 11));
        row->setSpacing(dpi(11));
    });
}

void ModalListRow::paintEvent(QPaintEvent*) {
    if (m_first) {
        return;
    }
    QPainter painter(this);
    // Drawn on the top edge and skipped for the first row, so a list of three rows with only its
    // first marked `first` shows two lines, none against the box's border. ModalKeyValue does the
    // reverse, with a line below and none for the last.
    painter.fillRect(QRectF(0, 0, width(), 1), T::soft);
}

}  // namespace velora
