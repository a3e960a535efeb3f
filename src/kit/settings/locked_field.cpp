/*
 * Builds the panel that explains a locked setting: a name block beside a value box, and below them
 * a framed note with an optional button. The constructor creates the widgets once but leaves the
 * name, value and button unplaced. A layout watch then calls apply(), which puts those three into
 * rows or stacks them as the layout changes between phone and wider. The value box and the note
 * text measure themselves with the same style and line building they paint with, so the sizes they
 * report match what is drawn.
 */
#include "kit/settings/locked_field.h"
#include "kit/layout/paint_direction.h"
#include "kit/theme/colour_roles.h"

#include <QBoxLayout>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

#include "kit/controls/button_face.h"
#include "kit/controls/field_box.h"
#include "kit/icon/ic.h"
#include "kit/page/framed_box.h"
#include "kit/page/layout_watch_p.h"
#include "kit/page/page_paint_p.h"
#include "kit/style/kit_styles.h"
#include "kit/text/text_block.h"
#include "kit/theme/display_scale.h"

namespace velora {

namespace {

const QColor& kBadgeFill = Roles::lockedBadge;
const QColor& kLockedFieldWarm = T::noteWarnInk;
const QColor& kWhyFill = Roles::lockedWhyFill;
const QColor& kWhyBorder = Roles::warnEdge;
const QColor& kWhyInk = Roles::lockedWhyInk;

// The lock badge before the name.
class LockBadge : public QWidget {
public:
    explicit LockBadge(QWidget* parent) : QWidget(parent) { setFixedSize(dpSize(20, 20)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintRoundedBox(p, QRectF(rect()), dp(6), kBadgeFill);
        // The icon's side is 12 in a badge of 20, which leaves 4 on each side before display
        // scaling.
        const qreal s = dp(12);
        Ic::paint(p, QRectF((width() - s) / 2, (height() - s) / 2, s, s), PosIcon::lock,
                  kLockedFieldWarm);
    }
};

// The grey box with the current value and a lock, 40 high: the kit's field
// under st::lockedField, never focused.
class LockedValueBox : public FieldBox {
public:
    LockedValueBox(QString value, QWidget* parent)
        : FieldBox(st::lockedField, QStringLiteral("lockedFieldValue"), parent),
          m_value(std::move(value)) {
        setAccessibleName(m_value);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // Adds up the same parts paintEvent lays out: padding, text with its clear margin on both
    // sides, gap, lock, padding. Rounding up matters, since a lost fraction of a pixel could leave
    // the text rectangle too narrow and elide the value. The Fixed size policy makes this the
    // width the layout gives.
    QSize sizeHint() const override {
        const FieldStyle& box = st::lockedField;
        const qreal w = dp(box.padH) + ShapedText::naturalWidth(m_value, style()) +
                        2 * ShapedText::kClear + dp(box.gap) + dp(box.iconSide) + dp(box.padH);
        return {static_cast<int>(std::ceil(w)), dpi(box.height)};
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // The base draws the box first, so the value and lock land on top of it.
        FieldBox::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const FieldStyle& box = st::lockedField;
        const PaintDirection dir(this);
        const QRectF inner = QRectF(rect()).adjusted(dp(box.padH), 0, -dp(box.padH), 0);
        const qreal icon = dp(box.iconSide);
        // Reading order: the value, then the lock.
        const qreal iconX = dir.atEnd(inner, icon).left();
        Ic::paint(p, QRectF(iconX, inner.center().y() - icon / 2, icon, icon), PosIcon::lock,
                  T::muted);
        const QRectF text = dir.atStart(inner, inner.width() - icon - dp(box.gap));
        // The value itself always reads left to right.
        elidedLine(p, m_value, style(), text, dir.startAlignment() | Qt::AlignAbsolute,
                   Qt::LeftToRight);
    }

private:
    // Shared by sizeHint and paintEvent so that measured and painted text agree. Within this class
    // it hides QWidget::style().
    static TextStyle style() { return AppText::mono(14).withWeight(700).withColor(T::muted); }
    QString m_value;
};

// The reason and, after a blank, the remedy in bold: one paragraph.
class WhyText : public QWidget {
public:
    // m_boldFrom is the index where the remedy starts. A reason of 6 characters puts the blank at
    // 6 and the bold at 7. With no reason there is no blank either, and the whole text is bold
    // from 0; with no remedy the bold range has length 0.
    WhyText(QString reason, QString remedy, QWidget* parent)
        : QWidget(parent),
          m_text(reason.isEmpty() ? remedy : reason + QLatin1Char(' ') + remedy),
          m_boldFrom(reason.isEmpty() ? 0 : static_cast<int>(reason.size()) + 1) {
        setObjectName(QStringLiteral("lockedFieldWhy"));
        setAccessibleName(m_text);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    // Runs the full line breaking for the asked width and rounds up, so the last line is not cut.
    // Nothing is cached: painting builds the layout again at the real width.
    int heightForWidth(int width) const override {
        QTextLayout layout;
        return static_cast<int>(std::ceil(build(layout, width)));
    }
    QSize sizeHint() const override { return {dpi(240), heightForWidth(dpi(240))}; }
    QSize minimumSizeHint() const override { return {dpi(60), heightForWidth(dpi(60))}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(kWhyInk);
        QTextLayout layout;
        build(layout, width());
        layout.draw(&p, QPointF(0, 0));
    }

private:
    // Lays the paragraph out at `width` and returns its height.
    qreal build(QTextLayout& layout, int width) const {
        const TextStyle style = AppText::sans(12).withColor(kWhyInk);
        layout.setText(m_text);
        layout.setFont(style.font());
        QTextOption option;
        // Taken from the widget rather than guessed from the text, so a paragraph that opens with
        // a foreign word or a number still runs the right way.
        option.setTextDirection(layoutDirection());
        option.setAlignment(Qt::AlignLeading);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        QTextLayout::FormatRange bold;
        bold.start = m_boldFrom;
        bold.length = static_cast<int>(m_text.size()) - m_boldFrom;
        bold.format.setFontWeight(800);
        layout.setFormats({bold});
        // The pitch is fixed, whatever height the font reports: 1.6 * 12 = 19.2 before display
        // scaling, so three lines take 57.6 and heightForWidth gives 58.
        const qreal pitch = 1.6 * dp(12);
        qreal y = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width must be set first: it decides which text the line takes, and with that the
            // height used to centre it below.
            line.setLineWidth(width);
            // Each line centred in its pitch, so marks above and below keep
            // clear of the neighbours.
            line.setPosition(QPointF(0, y + (pitch - line.height()) / 2));
            y += pitch;
        }
        layout.endLayout();
        return y;
    }

    QString m_text;
    int m_boldFrom;
};

}  // namespace

LockedFieldAction::LockedFieldAction(QString label, PosIcon icon, std::function<void()> onAction,
                                     QWidget* parent)
    : Button(st::warnGhostButtonCompact,
             {.label = std::move(label),
              .icon = icon,
              .onTap = std::move(onAction),
              .name = QStringLiteral("lockedFieldAction")},
             parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

LockedField::LockedField(LockedFieldOptions options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("lockedField"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(dpMargins(18, 15, 18, 15));
    column->setSpacing(dpi(9));

    // The name block.
    m_name = new QWidget(this);
    m_name->setObjectName(QStringLiteral("lockedFieldName"));
    auto* nameColumn = new QVBoxLayout(m_name);
    nameColumn->setContentsMargins(0, 0, 0, 0);
    nameColumn->setSpacing(dpi(3));
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(dpi(7));
    nameRow->addWidget(new LockBadge(m_name), 0, Qt::AlignTop);
    auto* label = new TextBlock(m_options.label,
                                AppText::sans(13.5).withWeight(600).withColor(T::ink2), m_name);
    label->setMaxLines(2);
    nameRow->addWidget(label, 1);
    nameColumn->addLayout(nameRow);
    auto* detail = new TextBlock(
        m_options.detail, AppText::sans(11.5).withColor(T::muted).withLineHeight(1.45), m_name);
    detail->setMaximumWidth(dpi(420));
    nameColumn->addWidget(detail, 0, Qt::AlignLeading);

    m_value = new LockedValueBox(m_options.value, this);

    // Stays empty until apply() fills it, which also sets the real direction and spacing.
    m_top = new QBoxLayout(QBoxLayout::LeftToRight);
    m_top->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_top);

    // Why it is locked.
    m_why = new FramedBox(kWhyFill, kWhyBorder, 12, this);
    m_why->setObjectName(QStringLiteral("lockedFieldWhyBox"));
    m_whyColumn = new QVBoxLayout(m_why);
    m_whyColumn->setContentsMargins(dpMargins(13, 11, 13, 11));
    m_whyColumn->setSpacing(dpi(9));
    m_whyRow = new QHBoxLayout;
    m_whyRow->setSpacing(dpi(9));
    auto* alert = new Ic(PosIcon::alert, 16, T::orangeDeep, m_why);
    m_whyRow->addWidget(alert, 0, Qt::AlignTop);
    m_whyText = new WhyText(m_options.reason, m_options.remedy, m_why);
    m_whyRow->addWidget(m_whyText, 1);
    m_whyColumn->addLayout(m_whyRow);
    // The label alone decides whether a button exists; otherwise m_action stays null and apply()
    // skips it. The button gets copies of the options, because options() still hands out the full
    // set afterwards. It is not yet in a layout.
    if (m_options.actionLabel) {
        m_action = new LockedFieldAction(*m_options.actionLabel, m_options.actionIcon,
                                         m_options.onAction, m_why);
    }
    column->addWidget(m_why);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    // Comes after all the widgets and layouts, since apply() uses them.
    m_watch = new LayoutWatch(this, [this](const PosLayout& layout) { apply(layout); });
    m_narrow = !m_watch->layout().isPhone();  // forces the first arrangement
    apply(m_watch->layout());
}

// Arranges the parts for the given layout, moving the existing widgets instead of making new ones,
// so pointers handed out by the accessors stay valid.
void LockedField::apply(const PosLayout& layout) {
    const bool narrow = layout.isPhone();
    // Layout changes that stay on the same side of the phone limit need no work. The count check
    // lets an empty m_top be filled even when the mode already matches.
    if (narrow == m_narrow && m_top->count() > 0) {
        return;
    }
    m_narrow = narrow;
    m_top->removeWidget(m_name);
    m_top->removeWidget(m_value);
    // takeAt hands over ownership of the item, hence the delete. Deleting a layout item leaves its
    // widget alive as a child of this field.
    while (m_top->count() > 0) {
        delete m_top->takeAt(0);
    }
    if (narrow) {
        m_top->setDirection(QBoxLayout::TopToBottom);
        m_top->setSpacing(dpi(9));
        m_top->addWidget(m_name);
        m_top->addWidget(m_value, 0, Qt::AlignLeading);
    } else {
        // Qt mirrors this direction in a right-to-left widget, so the name still comes first in
        // reading order.
        m_top->setDirection(QBoxLayout::LeftToRight);
        m_top->setSpacing(dpi(18));
        // The stretch gives the name block all spare width, which pushes the value box to the far
        // edge.
        m_top->addWidget(m_name, 1);
        m_top->addWidget(m_value, 0, Qt::AlignVCenter);
    }
    // The button may sit in the row, in the column, or in neither on the first call. Removing a
    // widget from a layout that doesn't hold it does nothing, so both are asked without tracking
    // which one has it.
    if (m_action) {
        m_whyRow->removeWidget(m_action);
        m_whyColumn->removeWidget(m_action);
        if (narrow) {
            // On a phone the button goes under the icon and text, leaving the text the full row
            // width; otherwise it ends the row, centred vertically.
            m_whyColumn->addWidget(m_action, 0, Qt::AlignLeading);
        } else {
            m_whyRow->addWidget(m_action, 0, Qt::AlignVCenter);
        }
    }
}

}  // namespace velora
