/*
 * Lets the user filter a page by a range of days: a pill button shows the current range and opens
 * a panel with presets, a two-thumb slider and a month calendar. Days travel as "YYYY-MM-DD" text,
 * so plain string comparison puts them in date order, and they become QDate where arithmetic or a
 * calendar field is needed. Opening the pill copies its data into one shared state; presets,
 * slider and day cells change the pending selection there, then refresh the rest. The page's owner
 * hears of a choice when it is applied, or cleared on the pill itself, and must pass the new range
 * back through setData for the pill to show it.
 */
#include "kit/picker/page_date_range.h"
#include "kit/layout/paint_direction.h"
#include "kit/theme/colour_roles.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

#include "kit/chart/chart_text_p.h"
#include "kit/icon/ic.h"
#include "kit/layout/flow_layout.h"
#include "kit/overlay/overlay_host.h"
#include "kit/picker/date_picker.h"
#include "kit/picker/picker_parts_p.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"
#include "kit/theme/shadow_painter.h"

namespace velora {

using picker_detail::paintedButton;
using picker_detail::paintFitted;

// --- The rules --------------------------------------------------------------

namespace date_range {

// Malformed text ends up as an invalid date instead of an error: a part that is not a number reads
// as 0, which QDate rejects as a month or day. Callers that show the result have to test
// isValid().
QDate parse(const QString& iso) {
    const QStringList parts = iso.split(QLatin1Char('-'));
    if (parts.size() != 3) {
        return {};
    }
    return QDate(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
}

// The zero padding keeps text order equal to date order: without it "2024-9-30" would sort after
// "2024-10-01", and the comparisons in Selection::pick and rangePresets would go wrong. An invalid
// date comes out as "0000-00-00", which sorts before real days.
QString iso(QDate date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// The year is dropped, so two days a year apart read alike. Text that does not parse is shown as
// it came, which also keeps the month index below within the list.
QString shortDate(const QString& isoDate) {
    const QDate d = parse(isoDate);
    if (!d.isValid()) {
        return isoDate;
    }
    return QString::number(d.day()) + QLatin1Char(' ') + monthNames()[d.month() - 1];
}

// Signed: negative when b is before a, and 0 when either text is not a valid date. Both ends of a
// range count as days, so callers that want a length add 1.
int diff(const QString& a, const QString& b) {
    // Calendar days: a whole-hours difference would be off by one across a
    // daylight-saving change.
    return int(parse(a).daysTo(parse(b)));
}

// The grid starts on Saturday, unlike the Sunday-first one of the day picker. Qt numbers Monday 1
// to Sunday 7, so Saturday gives (6 + 1) % 7 = 0 blanks, Sunday (7 + 1) % 7 = 1 and Friday 6.
int leadingBlanks(const QString& firstOfMonth) {
    return (parse(firstOfMonth).dayOfWeek() + 1) % 7;
}

// Arabic changes the counted noun with the number: one form for 1, the plural for 3 to 10, which
// is used here for 2 as well, and the accusative singular from 11 up.
QString dayCount(int count) {
    const QString word = count == 1   ? QStringLiteral("يوم")
                         : count > 10 ? QStringLiteral("يوماً")
                                      : QStringLiteral("أيام");
    return QString::number(count) + QLatin1Char(' ') + word;
}

// Taps alternate between opening a range and closing it. With nothing chosen, or a complete range,
// a tap starts over at d; with only a start, it completes the range. Tapping the start day again
// gives a range of one day. Days after today are ignored.
void Selection::pick(const QString& d, const QString& today) {
    if (d > today) {
        return;
    }
    if (first && !last) {
        // Keeps first <= last whichever end is tapped first. With the 10th chosen, tapping the 5th
        // moves the 10th into last and then puts the 5th in first; the other order would overwrite
        // the 10th before it was saved.
        if (d < *first) {
            last = *first;
            first = d;
        } else {
            last = d;
        }
        return;
    }
    first = d;
    last.reset();
}

// A start without an end counts as a range of that one day, so applying after a single tap works.
// No start at all means no filter.
std::optional<DateRange> Selection::result() const {
    if (!first) {
        return std::nullopt;
    }
    return DateRange{*first, last.value_or(*first)};
}

// Uses the same fallback as result(), so the text describes what applying at this moment would
// give. A range of one day shows its date once.
QString Selection::summary() const {
    if (!first) {
        return QStringLiteral("كل التواريخ");
    }
    const QString end = last.value_or(*first);
    if (diff(*first, end) + 1 == 1) {
        return shortDate(*first);
    }
    return shortDate(*first) + QStringLiteral(" – ") + shortDate(end);
}

QString Selection::hint() const {
    if (!first) {
        return QStringLiteral("اختر يوماً أو فترة");
    }
    if (!last) {
        return QStringLiteral("اختر يوم النهاية");
    }
    // Both ends are counted: the 5th to the 10th is a difference of 5 and shows as 6 days.
    return dayCount(diff(*first, *last) + 1);
}

}  // namespace date_range

// Steps over month and year ends through QDate: "2024-03-01" with n = -1 gives "2024-02-29".
QString addDays(const QString& iso, int n) {
    return date_range::iso(date_range::parse(iso).addDays(n));
}

// Offsets are one less than the day count because today is included: the last 7 days start 6 days
// back. The order of the list matters to rangeLabel, which takes the first match.
QList<RangePreset> rangePresets(const QString& min, const QString& today) {
    QList<RangePreset> presets = {
        {QStringLiteral("اليوم"), today, today, true},
        {QStringLiteral("أمس"), addDays(today, -1), addDays(today, -1), true},
        {QStringLiteral("آخر 7 أيام"), addDays(today, -6), today, true},
        {QStringLiteral("آخر 30 يوماً"), addDays(today, -29), today, true},
        {QStringLiteral("هذا الشهر"), today.left(8) + QStringLiteral("01"), today, true},
    };
    // Starts before the earliest day are pulled up to it. With min 2024-05-10 and today
    // 2024-05-12, the last 7 days would start on the 6th and start on the 10th instead. When min
    // is today, yesterday becomes from = today, to = yesterday; from is then past to and the
    // preset is disabled.
    for (auto& p : presets) {
        if (p.from < min) {
            p.from = min;
        }
        p.enabled = p.from <= p.to;
    }
    return presets;
}

QString rangeLabel(const std::optional<DateRange>& range, const QString& min,
                   const QString& today) {
    if (!range) {
        return QStringLiteral("التاريخ: الكل");
    }
    // A preset is recognised by its days, not by how it was chosen, so the same days picked in the
    // calendar get its name too. Several presets can cover the same days, and the earliest in the
    // list wins: on the first of a month, today's range reads as "today" and not as "this month".
    for (const auto& p : rangePresets(min, today)) {
        if (p.from == range->from && p.to == range->to) {
            return p.label;
        }
    }
    if (range->from == range->to) {
        return date_range::shortDate(range->from);
    }
    return date_range::shortDate(range->from) + QStringLiteral(" – ") +
           date_range::shortDate(range->to);
}

// --- The panel --------------------------------------------------------------

namespace {

const TextStyle& axisStyle() {
    static const TextStyle style = AppText::sans(10.5).withWeight(700).withColor(T::muted);
    return style;
}

// The one copy of the panel's pending state, shared by the panel, its painters and the hover
// watcher. Painters read it when they draw, so after a change a repaint is enough to bring them up
// to date. Nothing in it reaches the page until the choice is applied.
struct PanelState {
    QString min;
    QString today;
    QSet<QString> days;
    bool phone = false;
    date_range::Selection selection;
    // The day last entered by the pointer; it previews the end of a range that has a start but no
    // end yet.
    std::optional<QString> hovered;
    QString view;  // "YYYY-MM"
    // At least 1, so the slider still has a length to divide by when the earliest day is today.
    int span() const { return std::max(1, date_range::diff(min, today)); }
};

// Two thumbs over 0..span, continuous; in the right-to-left interface 0 is at
// the right. Keyboard: Tab reaches the start thumb, a second Tab the end
// thumb (Shift+Tab back); the arrows move the selected thumb by a day in
// their own direction (Up is a day later, Down a day earlier), with Shift by
// a week, never past the other thumb or the ends. The selected thumb wears
// the focus ring.
class RangeSlider : public QWidget {
public:
    using Moved = std::function<void(qreal start, qreal end)>;
    RangeSlider(QWidget* parent, Moved moved) : QWidget(parent), m_moved(std::move(moved)) {
        setObjectName(QStringLiteral("rangeSlider"));
        // Exactly the height of the halo around a dragged thumb, whose radius is 14.
        setFixedHeight(dpi(28));
        setCursor(Qt::PointingHandCursor);
        // Tab focus alone: a click drags a thumb without taking the keyboard focus, so the ring
        // stays off for mouse use.
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(QStringLiteral("مدى التاريخ"));
    }
    // The thumb the keys move: 0 the start, 1 the end.
    int selectedThumb() const { return m_selected; }
    // Loads values without calling m_moved. RangePanel::refresh calls this from inside the moved
    // callback, so reporting back here would loop. The span goes first because both clamps depend
    // on it; days outside it rest at the ends of the track. The caller passes start <= end.
    void setValues(qreal span, qreal start, qreal end) {
        m_span = std::max<qreal>(1, span);
        m_start = std::clamp<qreal>(start, 0, m_span);
        m_end = std::clamp<qreal>(end, 0, m_span);
        update();
    }
    qreal start() const { return m_start; }
    qreal end() const { return m_end; }
    bool dragging() const { return m_drag >= 0; }
    // The x of a value.
    qreal xOf(qreal v) const {
        // The inset equals the thumb's radius, so a thumb at either end stays inside the widget.
        // In a width of 200 the track runs from 9 to 191; right to left, value 0 sits at 191 and
        // the span at 9.
        const qreal inset = dp(9);
        const qreal w = width() - 2 * inset;
        const qreal f = v / m_span;
        return layoutDirection() == Qt::RightToLeft ? width() - inset - f * w : inset + f * w;
    }
    // The inverse of xOf. The lower bound on the width avoids dividing by zero before the widget
    // has a size, and the clamp holds a pointer dragged past the track at its nearest end.
    qreal valueAt(qreal x) const {
        const qreal inset = dp(9);
        const qreal w = std::max<qreal>(1, width() - 2 * inset);
        qreal f = (x - inset) / w;
        if (layoutDirection() == Qt::RightToLeft) {
            f = 1 - f;
        }
        return std::clamp<qreal>(f * m_span, 0, m_span);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal cy = height() / 2.0;
        const qreal th = dp(4);
        const qreal a = xOf(0);
        const qreal b = xOf(m_span);
        // Right to left, the x of 0 is greater than the x of the span, so the left edge and the
        // width are taken with min and fabs; a negative width would not describe the bar.
        p.fillRect(QRectF(std::min(a, b), cy - th / 2, std::fabs(b - a), th), T::soft);
        const qreal s = xOf(m_start);
        const qreal e = xOf(m_end);
        p.fillRect(QRectF(std::min(s, e), cy - th / 2, std::fabs(e - s), th), T::brand);
        // The end thumb is painted second and covers the start thumb when both are on one day. The
        // halo goes under its own thumb, and the ring at 12.5 stands clear of the thumb's radius
        // of 9.
        for (int i = 0; i < 2; ++i) {
            const qreal x = i == 0 ? s : e;
            if (m_drag == i) {
                p.setPen(Qt::NoPen);
                p.setBrush(T::brandSoft);
                p.drawEllipse(QPointF(x, cy), dp(14), dp(14));
            }
            p.setPen(Qt::NoPen);
            p.setBrush(T::brand);
            p.drawEllipse(QPointF(x, cy), dp(9), dp(9));
            if (hasFocus() && m_selected == i) {
                p.setPen(QPen(T::brand, std::max<qreal>(2, dp(2))));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(QPointF(x, cy), dp(12.5), dp(12.5));
            }
        }
    }
    void focusInEvent(QFocusEvent* event) override {
        // Entering by Tab lands on the first stop and by Shift+Tab on the last. For other reasons,
        // such as the window becoming active again, the previous thumb stays selected.
        if (event->reason() == Qt::TabFocusReason) {
            m_selected = 0;
        } else if (event->reason() == Qt::BacktabFocusReason) {
            m_selected = 1;
        }
        update();
        QWidget::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        update();
        QWidget::focusOutEvent(event);
    }
    // Returning true tells Qt that the key was used, so focus stays on the slider while the
    // selection moves to the other thumb. From the end thumb forwards, or the start thumb
    // backwards, the base class moves on to the neighbouring widget.
    bool focusNextPrevChild(bool next) override {
        // The two thumbs are two stops of the tab chain.
        if (hasFocus() && next && m_selected == 0) {
            m_selected = 1;
            update();
            return true;
        }
        if (hasFocus() && !next && m_selected == 1) {
            m_selected = 0;
            update();
            return true;
        }
        return QWidget::focusNextPrevChild(next);
    }
    void keyPressEvent(QKeyEvent* event) override {
        // The arrow that points to the start edge steps back a day.
        const bool startIsRight = PaintDirection(this).rtl();
        int days = 0;
        switch (event->key()) {
            case Qt::Key_Left:
                days = startIsRight ? 1 : -1;
                break;
            case Qt::Key_Right:
                days = startIsRight ? -1 : 1;
                break;
            case Qt::Key_Up:
                days = 1;
                break;
            case Qt::Key_Down:
                days = -1;
                break;
            default:
                QWidget::keyPressEvent(event);
                return;
        }
        if (event->modifiers() & Qt::ShiftModifier) {
            days *= 7;
        }
        event->accept();
        // A drag can leave a thumb between two days, so the step starts from the nearest whole
        // one: from 3.6, one day later is 5, not 4.6.
        const qreal from = std::round(m_selected == 0 ? m_start : m_end);
        const qreal to = from + days;
        // Each thumb is bounded by the other and by its own end of the track, which keeps 0 <=
        // start <= end <= span.
        if (m_selected == 0) {
            m_start = std::clamp<qreal>(to, 0, m_end);
        } else {
            m_end = std::clamp<qreal>(to, m_start, m_span);
        }
        update();
        if (m_moved) {
            m_moved(m_start, m_end);
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        const qreal x = event->position().x();
        // The nearer thumb is taken, and a tie goes to the start.
        m_drag = std::fabs(x - xOf(m_start)) <= std::fabs(x - xOf(m_end)) ? 0 : 1;
        // When both thumbs are on one value their distances are equal and the start would be
        // taken, although it cannot move past the end. The side of the press decides instead: with
        // both at 5, a press at 8 takes the end thumb and moves it to 8, while one at 2 takes the
        // start.
        if (m_start == m_end) {
            m_drag = valueAt(x) < m_start ? 0 : 1;
        }
        m_selected = m_drag;
        // The thumb jumps to the pointer at once, so a plain click on the track sets a value
        // without a drag.
        move(x);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (m_drag >= 0) {
            move(event->position().x());
        }
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        m_drag = -1;
        update();
    }

private:
    // Stops the dragged thumb at the other one, so the two cannot cross. The values stay
    // fractional for a smooth drag; the panel's callback rounds them to days. Inside this class
    // the name hides QWidget::move.
    void move(qreal x) {
        const qreal v = valueAt(x);
        if (m_drag == 0) {
            m_start = std::min(v, m_end);
        } else {
            m_end = std::max(v, m_start);
        }
        update();
        if (m_moved) {
            m_moved(m_start, m_end);
        }
    }

    Moved m_moved;
    qreal m_span = 1;
    qreal m_start = 0;
    qreal m_end = 1;
    // The thumb under the mouse: 0 the start, 1 the end, -1 when there is no drag.
    int m_drag = -1;
    // The thumb the keyboard moves. It outlives a drag, and a press sets it too, so the keys carry
    // on from the thumb last used.
    int m_selected = 0;
};

// Controls for the pending choice. Whatever changes it, be it a preset, the slider, a day cell or
// the clear button, writes to the shared state and then calls refresh, which brings the other
// controls into line. The Apply callback is the one way out.
class RangePanel : public QWidget {
public:
    using Apply = std::function<void(std::optional<DateRange>)>;

    RangePanel(QWidget* parent, std::shared_ptr<PanelState> state, Apply apply)
        : QWidget(parent), m_state(std::move(state)), m_apply(std::move(apply)) {
        setObjectName(QStringLiteral("rangePanel"));
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);

        auto* presets = new QWidget(this);
        presets->setObjectName(QStringLiteral("rangePresets"));
        auto* flow = new FlowLayout(presets, dp(6), dp(6));
        for (const auto& preset : rangePresets(m_state->min, m_state->today)) {
            auto s = m_state;
            // A copy, because the list being looped over is gone once the loop ends, while the tap
            // and the painter live as long as the button.
            const RangePreset pr = preset;
            auto* pill = paintedButton(
                presets, QStringLiteral("preset_%1").arg(flow->count()),
                pr.enabled ? std::function<void()>([this, pr] {
                    m_state->selection.first = pr.from;
                    m_state->selection.last = pr.to;
                    // The calendar turns to the month in which the preset ends.
                    m_state->view = pr.to.left(7);
                    refresh(true);
                })
                           : std::function<void()>(),
                [s, pr](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
                    const auto& sel = s->selection;
                    // A lone start counts as a one-day range, as it does in Selection::result, so
                    // tapping today in the calendar lights the "today" pill. Presets that cover
                    // the same days light together.
                    const bool active = sel.first && *sel.first == pr.from &&
                                        sel.last.value_or(*sel.first) == pr.to;
                    if (!pr.enabled) {
                        p.setOpacity(0.45);
                    }
                    paintRoundedBox(
                        p, r, r.height() / 2, active ? Roles::accentFill.base : T::page,
                        active ? Roles::accentFill.base : (look.hovered ? T::brand : T::line));
                    paintFitted(p, pr.label,
                                AppText::sans(12).withWeight(700).withColor(
                                    active ? T::white : (look.hovered ? T::brand : T::ink2)),
                                r.adjusted(dp(11), 0, -dp(11), 0));
                },
                dpi(30));
            const qreal w =
                chart::detail::lineSize(pr.label, AppText::sans(12).withWeight(700), true).width();
            // The text plus the 11 on each side that the painter takes off, rounded up with 2 to
            // spare so the label is not squeezed. At scale 1, a text of 40.3 gives ceil(64.3) =
            // 65.
            pill->setFixedWidth(int(std::ceil(w + dp(22) + 2)));
            flow->addWidget(pill);
        }
        v->addWidget(presets);
        v->addSpacing(dpi(14));

        // Slider values are days counted from the earliest one and are rounded here: with min
        // 2024-05-01, a start of 3.6 becomes 4, the 5th. Both ends are written each time, so
        // moving one thumb while nothing is chosen turns "all dates" into a full range. The
        // calendar follows the end.
        m_slider = new RangeSlider(this, [this](qreal start, qreal end) {
            m_state->selection.first = addDays(m_state->min, int(std::lround(start)));
            m_state->selection.last = addDays(m_state->min, int(std::lround(end)));
            m_state->view = m_state->selection.last->left(7);
            // False leaves a dragged thumb under the pointer instead of snapping it to the rounded
            // day; after a key press there is no drag, so the slider is reloaded from the whole
            // days.
            refresh(false);
        });
        v->addWidget(m_slider);
        auto* axis = paintedButton(
            this, QStringLiteral("rangeAxis"), nullptr,
            [s = m_state](QPainter& p, const QRectF& r, const HoverButton::Look&) {
                // The earliest day at the start edge, today at the end.
                const PaintDirection dir(p);
                // The side inset of 9 matches the slider's, so the two dates line up with the ends
                // of its track. The 2 above and 12 below are part of the fixed height given to
                // this strip.
                const QRectF inner = r.adjusted(dp(9), dp(2), -dp(9), -dp(12));
                chart::detail::paintLine(
                    p, date_range::shortDate(s->min), axisStyle(),
                    dir.rtl() ? chart::detail::Align::end : chart::detail::Align::start,
                    QPointF(dir.fromStart(inner, 0), inner.center().y()), false, dir.rtl());
                chart::detail::paintLine(
                    p, date_range::shortDate(s->today), axisStyle(),
                    dir.rtl() ? chart::detail::Align::start : chart::detail::Align::end,
                    QPointF(dir.atEnd(inner, 0).left(), inner.center().y()), false, dir.rtl());
            },
            dpi(2 + 18 + 12));
        axis->setFocusPolicy(Qt::NoFocus);
        v->addWidget(axis);
        v->addWidget(rule());
        v->addSpacing(dpi(12));
        // A layout of its own for the calendar, so that a rebuilt one lands in the same place
        // between the two rules.
        m_calendarSlot = new QVBoxLayout;
        m_calendarSlot->setContentsMargins(0, 0, 0, 0);
        v->addLayout(m_calendarSlot);
        v->addSpacing(dpi(10));
        v->addWidget(rule());
        v->addSpacing(dpi(12));

        auto* foot = new QWidget(this);
        auto* h = new QHBoxLayout(foot);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(dpi(8));
        m_summary = paintedButton(
            foot, QStringLiteral("rangeSummary"), nullptr,
            [s = m_state](QPainter& p, const QRectF& r, const HoverButton::Look&) {
                const TextStyle top = AppText::sans(12.5).withWeight(800).withColor(T::ink);
                const TextStyle bottom = AppText::sans(11).withWeight(600).withColor(T::muted);
                const QString a = s->selection.summary();
                const QString b = s->selection.hint();
                const QSizeF sa = chart::detail::lineSize(a, top, true);
                const QSizeF sb = chart::detail::lineSize(b, bottom, true);
                // Centres the two lines as one block. With heights of 16 and 14 in a strip of 40,
                // the block starts at 5 and the lines are centred at 13 and 28.
                const qreal y = r.center().y() - (sa.height() + sb.height()) / 2;
                // At the start (right) edge.
                chart::detail::paintLine(p, a, top, chart::detail::Align::end,
                                         QPointF(r.right(), y + sa.height() / 2), false, true);
                chart::detail::paintLine(p, b, bottom, chart::detail::Align::end,
                                         QPointF(r.right(), y + sa.height() + sb.height() / 2),
                                         false, true);
            },
            dpi(40));
        m_summary->setFocusPolicy(Qt::NoFocus);
        h->addWidget(m_summary, 1);
        h->addWidget(
            footButton(foot, QStringLiteral("rangeClear"), QStringLiteral("مسح"), false, [this] {
                // Empties just the pending choice; the page keeps its filter until the choice is
                // applied, which then reports no range.
                m_state->selection = {};
                refresh(true);
            }));
        h->addWidget(
            footButton(foot, QStringLiteral("rangeApply"), QStringLiteral("تطبيق"), true, [this] {
                if (m_apply) {
                    m_apply(m_state->selection.result());
                }
            }));
        v->addWidget(foot);
        // Has to come last: it uses the slider and the calendar slot, and it builds the first
        // calendar.
        refresh(true);
    }

    // After a change of the pending choice: the pills, the summary and the
    // calendar redraw; the slider follows unless it is being dragged.
    void refresh(bool moveSlider) {
        const auto& sel = m_state->selection;
        if (moveSlider || !m_slider->dragging()) {
            const int span = m_state->span();
            // No choice puts the thumbs at both ends of the track. A start without an end puts
            // both thumbs on that day.
            const qreal start = sel.first ? date_range::diff(m_state->min, *sel.first) : 0;
            const QString endDay = sel.last ? *sel.last : (sel.first ? *sel.first : m_state->today);
            m_slider->setValues(span, start, date_range::diff(m_state->min, endDay));
        }
        // The buttons keep no copy of the selection, so a repaint is enough for them. The calendar
        // is built anew because the month in view may have changed, and with it the number of
        // cells.
        for (auto* w : findChildren<HoverButton*>()) {
            w->update();
        }
        rebuildCalendar();
    }

private:
    QWidget* rule() {
        auto* r = new QWidget(this);
        r->setFixedHeight(1);
        r->setAutoFillBackground(true);
        QPalette pal = r->palette();
        pal.setColor(QPalette::Window, T::soft);
        r->setPalette(pal);
        return r;
    }

    HoverButton* footButton(QWidget* parent, const QString& name, const QString& label,
                            bool primary, std::function<void()> tap) {
        auto* b = paintedButton(
            parent, name, std::move(tap),
            [label, primary](QPainter& p, const QRectF& r, const HoverButton::Look&) {
                paintRoundedBox(p, r, dp(10), primary ? Roles::accentFill.base : T::white,
                                primary ? Roles::accentFill.base : T::line);
                paintFitted(
                    p, label,
                    AppText::sans(12.5).withWeight(800).withColor(primary ? T::white : T::ink2),
                    r.adjusted(dp(14), 0, -dp(14), 0));
            },
            dpi(36));
        const qreal w =
            chart::detail::lineSize(label, AppText::sans(12.5).withWeight(800), true).width();
        // Twice the painter's side inset of 14, plus 2 to spare after rounding up.
        b->setFixedWidth(int(std::ceil(w + dp(28) + 2)));
        return b;
    }

    // Replaces the calendar with one for the month in view and carries the keyboard focus over by
    // object name, so the next-month button stays focused for repeated presses and a focused day
    // keeps its number. A name the new month lacks, such as day 31 in a month of 30, is not
    // refocused here.
    void rebuildCalendar() {
        QString focused;
        // Read before the old calendar is hidden, because hiding a widget that has the focus makes
        // Qt take the focus away from it.
        if (QWidget* f = QApplication::focusWidget();
            f && m_calendar && m_calendar->isAncestorOf(f)) {
            focused = f->objectName();
        }
        if (m_calendar) {
            // Deletion waits for the event loop, so the old calendar is hidden first; a hidden
            // widget takes no room in the layout beside its successor.
            m_calendar->hide();
            m_calendar->deleteLater();
        }
        m_calendar = buildCalendar();
        m_calendarSlot->addWidget(m_calendar);
        if (!focused.isEmpty()) {
            if (auto* again = m_calendar->findChild<QWidget*>(focused)) {
                again->setFocus(Qt::TabFocusReason);
            }
        }
    }

    QWidget* buildCalendar();

    std::shared_ptr<PanelState> m_state;
    Apply m_apply;
    RangeSlider* m_slider = nullptr;
    HoverButton* m_summary = nullptr;
    QVBoxLayout* m_calendarSlot = nullptr;
    // A guarded pointer, which turns null if the widget is destroyed elsewhere.
    QPointer<QWidget> m_calendar;
};

// Sets the hovered day on entering a cell and clears it on leaving the grid.
class HoverWatch : public QObject {
public:
    HoverWatch(QObject* parent, std::shared_ptr<PanelState> state, QWidget* grid)
        : QObject(parent), m_state(std::move(state)), m_grid(grid) {}

protected:
    // Installed on the grid and on its day cells. Moving between cells does not send Leave to the
    // grid, so the hovered day survives the step from one cell to the next and the preview does
    // not flicker. Returning false lets the events go on to their widgets.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Enter && watched != m_grid) {
            const QVariant day = watched->property("rangeDay");
            if (day.isValid()) {
                m_state->hovered = day.toString();
                repaint();
            }
        } else if (event->type() == QEvent::Leave && watched == m_grid) {
            m_state->hovered.reset();
            repaint();
        }
        return false;
    }

private:
    void repaint() {
        if (m_grid) {
            // The preview band can stretch over many cells, so the whole grid is repainted and not
            // just the cells entered and left.
            for (auto* w : m_grid->findChildren<QWidget*>()) {
                w->update();
            }
        }
    }
    std::shared_ptr<PanelState> m_state;
    QPointer<QWidget> m_grid;
};

// Builds the widgets for the month in the state's view and returns them; rebuildCalendar puts them
// in the layout. The taps made here change the state first and ask for a rebuild after that.
QWidget* RangePanel::buildCalendar() {
    auto* cal = new QWidget(this);
    cal->setObjectName(QStringLiteral("rangeCalendar"));
    auto* v = new QVBoxLayout(cal);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    const QDate viewFirst = date_range::parse(m_state->view + QStringLiteral("-01"));
    const QString todayMonth = m_state->today.left(7);

    auto* head = new QWidget(cal);
    auto* h = new QHBoxLayout(head);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(dpi(6));
    const auto monthButton = [&](const QString& name, PosIcon icon, const QString& tip,
                                 std::function<void()> tap) {
        // Read before tap is moved into the button, since a moved-from function can no longer be
        // relied on to tell. An empty tap marks the button as disabled and dims it.
        const bool enabled = static_cast<bool>(tap);
        auto* b = paintedButton(
            head, name, std::move(tap),
            [icon, enabled](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
                if (!enabled) {
                    p.setOpacity(0.35);
                }
                const bool lit = look.hovered && enabled;
                paintRoundedBox(p, r, dp(9), lit ? T::brandSoft : T::page, Roles::none());
                const qreal side = dp(16);
                Ic::paint(p,
                          QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side),
                          icon, lit ? T::brand : T::ink2);
            },
            dpi(30), dpi(30));
        b->setTip(tip);
        return b;
    };
    h->addWidget(monthButton(QStringLiteral("rangePreviousMonth"), PosIcon::chevR,
                             QStringLiteral("الشهر السابق"), [this, viewFirst] {
                                 m_state->view = date_range::iso(viewFirst.addMonths(-1)).left(7);
                                 // Rebuilding replaces the calendar that holds this very button,
                                 // so it waits until the tap has returned to the event loop. With
                                 // the panel as its context, the call is dropped if the panel is
                                 // destroyed first.
                                 QTimer::singleShot(0, this, [this] { rebuildCalendar(); });
                             }));
    const QString title = monthNames()[viewFirst.month() - 1];
    const int year = viewFirst.year();
    auto* titleArea = paintedButton(
        head, QStringLiteral("rangeMonthTitle"), nullptr,
        [title, year](QPainter& p, const QRectF& r, const HoverButton::Look&) {
            const TextStyle a = AppText::sans(13.5).withWeight(800).withColor(T::ink);
            const TextStyle b = AppText::mono(13.5).withWeight(800).withColor(T::ink);
            const QString name = title + QLatin1Char(' ');
            const qreal wa = chart::detail::lineSize(name, a, true).width();
            const qreal wb = chart::detail::lineSize(QString::number(year), b).width();
            // The month and the year use different fonts, so they are measured apart and centred
            // as a pair, running leftwards from the right. With widths of 50 and 30 in an area of
            // 200, the month ends at 140 and the year at 90.
            const qreal right = r.center().x() + (wa + wb) / 2;
            chart::detail::paintLine(p, name, a, chart::detail::Align::end,
                                     QPointF(right, r.center().y()), false, true);
            chart::detail::paintLine(p, QString::number(year), b, chart::detail::Align::end,
                                     QPointF(right - wa, r.center().y()));
        },
        dpi(30));
    titleArea->setFocusPolicy(Qt::NoFocus);
    h->addWidget(titleArea, 1);
    // Both are "YYYY-MM", so text order is month order. The month of today is the last one that
    // can be reached with this button.
    const bool canNext = m_state->view < todayMonth;
    h->addWidget(monthButton(QStringLiteral("rangeNextMonth"), PosIcon::chevL,
                             QStringLiteral("الشهر التالي"),
                             canNext ? std::function<void()>([this, viewFirst] {
                                 m_state->view = date_range::iso(viewFirst.addMonths(1)).left(7);
                                 QTimer::singleShot(0, this, [this] { rebuildCalendar(); });
                             })
                                     : std::function<void()>()));
    v->addWidget(head);
    v->addSpacing(dpi(8));

    auto* weekdays = paintedButton(
        cal, QStringLiteral("rangeWeekdays"), nullptr,
        [](QPainter& p, const QRectF& r, const HoverButton::Look&) {
            static const QStringList initials = {
                QStringLiteral("س"), QStringLiteral("ح"), QStringLiteral("ن"), QStringLiteral("ث"),
                QStringLiteral("ر"), QStringLiteral("خ"), QStringLiteral("ج")};
            const qreal w = r.width() / 7;
            const QRectF inner = r.adjusted(0, dp(3), 0, -dp(5));
            for (int i = 0; i < 7; ++i) {
                // Saturday first, at the start (right) edge.
                const QRectF cell(r.right() - (i + 1) * w, inner.top(), w, inner.height());
                paintFitted(p, initials[i], AppText::sans(10.5).withWeight(800).withColor(T::muted),
                            cell);
            }
        },
        dpi(3 + 16 + 5));
    weekdays->setFocusPolicy(Qt::NoFocus);
    v->addWidget(weekdays);

    auto* grid = new QWidget(cal);
    grid->setObjectName(QStringLiteral("rangeDays"));
    auto* g = new QGridLayout(grid);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(0);
    g->setVerticalSpacing(dpi(2));
    for (int c = 0; c < 7; ++c) {
        g->setColumnStretch(c, 1);
    }
    // Owned by the grid, so it goes away with the calendar it watches.
    auto* watch = new HoverWatch(grid, m_state, grid);
    grid->installEventFilter(watch);
    const int cellH = m_state->phone ? 42 : 36;
    const int blanks = date_range::leadingBlanks(m_state->view + QStringLiteral("-01"));
    // One running index serves the blanks, the days and the filler: index / 7 is the row and index
    // % 7 the column. May 2024 starts on a Wednesday, so there are 4 blanks, day 1 is at index 4,
    // and day 31 at index 34 fills row 4 to its last column.
    int index = 0;
    for (; index < blanks; ++index) {
        auto* blank = new QWidget(grid);
        blank->setFixedHeight(dpi(cellH));
        g->addWidget(blank, index / 7, index % 7);
    }
    for (int d = 1; d <= viewFirst.daysInMonth(); ++d, ++index) {
        const QString day = date_range::iso(QDate(year, viewFirst.month(), d));
        const bool later = day > m_state->today;
        auto s = m_state;
        auto* cell = paintedButton(
            grid, QStringLiteral("rangeDay_%1").arg(d),
            later ? std::function<void()>() : std::function<void()>([this, day] {
                m_state->selection.pick(day, m_state->today);
                // Deferred for the same reason as the month buttons: the refresh replaces the cell
                // whose tap is still running. The pick itself is made at once.
                QTimer::singleShot(0, this, [this] { refresh(true); });
            }),
            [s, day, d, later](QPainter& p, const QRectF& r, const HoverButton::Look&) {
                const auto& sel = s->selection;
                std::optional<QString> end = sel.last;
                // While the end is open, the hovered day stands in for it, provided it is not
                // before the start. Hovering an earlier day shows no band, though tapping it would
                // complete the range.
                if (!end && sel.first && s->hovered && *s->hovered >= *sel.first) {
                    end = s->hovered;
                }
                const bool isStart = sel.first && *sel.first == day;
                // With no end, real or previewed, the start is its own end. A lone day is then
                // both, gets the circle and, because of the test below, no band.
                const bool isEnd = end ? *end == day : (sel.first && *sel.first == day);
                const bool inside = sel.first && end && *sel.first < day && day < *end;
                const PaintDirection dir(p);
                // The band, rounded on the start side for a start cell and on
                // the end side for an end cell.
                if (inside || (isStart != isEnd)) {
                    QPainterPath band;
                    const qreal rad = r.height() / 2;
                    QRectF b = r;
                    band.addRect(b);
                    if (isStart) {
                        QPainterPath cut;
                        // Start side is the right in the right-to-left interface.
                        const QRectF half =
                            dir.mirrored(QRectF(r.left(), r.top(), r.width() / 2, r.height()), r);
                        cut.addRect(half);
                        QPainterPath round;
                        // The start half of the square band is swapped for the same half of a
                        // rounded box. That box is half a cell plus one radius wide, so its far
                        // corners stay out of the half that is kept: in a cell of 48 by 36 the
                        // radius is 18 and the box 42 wide, and its far rounding begins at 24,
                        // exactly the middle.
                        round.addRoundedRect(dir.atStart(r, r.width() / 2 + rad), rad, rad);
                        band = band.subtracted(cut).united(round.intersected(cut));
                    }
                    if (isEnd) {
                        QPainterPath cut;
                        const QRectF half = dir.mirrored(
                            QRectF(r.center().x(), r.top(), r.width() / 2, r.height()), r);
                        cut.addRect(half);
                        QPainterPath round;
                        // The same construction for the end half, so the band closes in a half
                        // circle at its last day.
                        round.addRoundedRect(dir.atEnd(r, r.width() / 2 + rad), rad, rad);
                        band = band.subtracted(cut).united(round.intersected(cut));
                    }
                    p.setRenderHint(QPainter::Antialiasing);
                    p.fillPath(band, T::brandSoft);
                }
                // Taken from the height, so it stays a circle however wide the column is: 32
                // across in a cell of 36.
                const qreal dia = r.height() - dp(4);
                const QRectF circle(r.center().x() - dia / 2, r.center().y() - dia / 2, dia, dia);
                p.setRenderHint(QPainter::Antialiasing);
                if (isStart || isEnd) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(T::brand);
                    p.drawEllipse(circle);
                } else if (s->hovered && *s->hovered == day && !later) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(T::brandSoft);
                    p.drawEllipse(circle);
                }
                // The ring marks today as long as today is not an end of the range, where the
                // filled circle takes its place. Drawing it in by 0.75, half the pen's width,
                // keeps its outer edge on the circle's.
                if (day == s->today && !isStart && !isEnd) {
                    p.setBrush(Qt::NoBrush);
                    p.setPen(QPen(T::brand, dp(1.5)));
                    p.drawEllipse(circle.adjusted(dp(0.75), dp(0.75), -dp(0.75), -dp(0.75)));
                }
                QColor ink = T::ink;
                if (isStart || isEnd) {
                    ink = T::white;
                } else if (later) {
                    ink = T::withAlpha(T::muted, int(0.45 * 255));
                }
                chart::detail::paintLine(
                    p, QString::number(d),
                    AppText::mono(12.5).withWeight(isStart || isEnd ? 800 : 600).withColor(ink),
                    chart::detail::Align::center, r.center());
                // Painted after the band, the circle and the number, so the dot still shows on a
                // day that is an end of the range.
                if (s->days.contains(day)) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(T::orange);
                    p.drawEllipse(
                        QRectF(r.center().x() - dp(2), r.bottom() - dp(3) - dp(4), dp(4), dp(4)));
                }
            },
            dpi(cellH));
        // HoverWatch reads the day from this property; a widget without it does not change the
        // hovered day.
        cell->setProperty("rangeDay", day);
        cell->installEventFilter(watch);
        g->addWidget(cell, index / 7, index % 7);
    }
    // Fills the last row with blanks up to its seventh column, and adds none when the month
    // already ends there.
    for (; index % 7 != 0; ++index) {
        auto* blank = new QWidget(grid);
        blank->setFixedHeight(dpi(cellH));
        g->addWidget(blank, index / 7, index % 7);
    }
    v->addWidget(grid);
    return cal;
}

// The wide form: the panel in a white box hanging 8 pixels under the pill.
class RangeOverlayPage : public QWidget {
public:
    // The pill's rectangle is in global coordinates and is kept as it was at opening; place() maps
    // it into the page on each call.
    RangeOverlayPage(QRect pill, bool alignRight) : m_pill(pill), m_alignRight(alignRight) {
        setObjectName(QStringLiteral("rangeOverlayPage"));
        m_box = new QWidget(this);
        m_box->setObjectName(QStringLiteral("rangePanelBox"));
        auto* v = new QVBoxLayout(m_box);
        v->setContentsMargins(dpMargins(15, 15, 15, 15));
        m_box->installEventFilter(this);
    }
    QWidget* box() const { return m_box; }
    // The width is fixed before the height is asked for, because the preset pills wrap and their
    // rows depend on it. The page needs its own geometry first, or the mapping from global
    // coordinates would be off.
    void place() {
        const QRect local(mapFromGlobal(m_pill.topLeft()), m_pill.size());
        const int w = dpi(344);
        m_box->setFixedWidth(w);
        const int h = m_box->sizeHint().height();
        // QRect::right() is the last pixel inside, hence the + 1. A pill at 700 with a width of
        // 120 has right() 819, so a box of 344 starts at 476 and ends flush with the pill at 820.
        const int left = m_alignRight ? local.right() + 1 - w : local.left();
        m_box->setGeometry(left, local.bottom() + 1 + dpi(8), w, h);
        update();
    }

protected:
    // The panel's height follows its calendar (five or six rows).
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            // Waits for the event loop so that the box's layout has taken in the change before its
            // size hint is read.
            QTimer::singleShot(0, this, [this] { place(); });
        }
        return QWidget::eventFilter(watched, event);
    }
    void resizeEvent(QResizeEvent*) override { place(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRectF box = m_box->geometry();
        // The page paints the box and its shadow, since a child cannot paint outside its own
        // rectangle, where the shadow falls.
        paintShadows(p, box, dp(18),
                     {BoxShadow{T::withAlpha(T::modalShadow, 0x2E), QPointF(0, 22), 50, 0}});
        paintRoundedBox(p, box, dp(18), T::white, T::line);
    }

private:
    QRect m_pill;
    bool m_alignRight;
    QWidget* m_box = nullptr;
};

// The phone form: a white sheet at the bottom, top corners rounded to 22.
class RangeSheetPage : public QWidget {
public:
    RangeSheetPage() {
        setObjectName(QStringLiteral("rangeSheetPage"));
        m_sheet = new QWidget(this);
        m_sheet->setObjectName(QStringLiteral("rangeSheet"));
        auto* v = new QVBoxLayout(m_sheet);
        v->setContentsMargins(dpMargins(16, 16, 16, 16));
        m_sheet->installEventFilter(this);
    }
    QWidget* sheet() const { return m_sheet; }
    void place() {
        m_sheet->setFixedWidth(width());
        // A sheet taller than the page is cut to the page's height, so its top does not go off the
        // screen.
        const int h = std::min(height(), m_sheet->sizeHint().height());
        m_sheet->setGeometry(0, height() - h, width(), h);
        update();
    }

protected:
    // The panel's height follows its calendar (five or six rows).
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            QTimer::singleShot(0, this, [this] { place(); });
        }
        return QWidget::eventFilter(watched, event);
    }
    void resizeEvent(QResizeEvent*) override { place(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = m_sheet->geometry();
        const qreal rad = dp(22);
        QPainterPath path;
        path.addRoundedRect(r, rad, rad);
        path.addRect(r.adjusted(0, rad, 0, 0));
        // The second rectangle begins one radius down and squares off the bottom corners. It
        // overlaps the rounded one, and the default odd-even rule would leave that overlap
        // unpainted; winding fill joins the two.
        path.setFillRule(Qt::WindingFill);
        p.fillPath(path.simplified(), T::white);
    }

private:
    QWidget* m_sheet = nullptr;
};

}  // namespace

// --- The pill ---------------------------------------------------------------

PageDateRange::PageDateRange(Data data, std::function<void(std::optional<DateRange>)> onChanged,
                             QWidget* parent)
    : HoverButton(parent), m_data(std::move(data)), m_onChanged(std::move(onChanged)) {
    setObjectName(QStringLiteral("pageDateRange"));
    setOnTap([this] { open(); });
    setFixedHeight(dpi(40));
    // A button inside the pill. Its tap reports "no range" without opening the panel or touching
    // m_data, so the pill keeps its label until the owner calls setData.
    m_clear = new HoverButton(
        [this] {
            if (m_onChanged) {
                m_onChanged(std::nullopt);
            }
        },
        this);
    m_clear->setObjectName(QStringLiteral("pageDateRangeClear"));
    m_clear->setTip(QStringLiteral("مسح"));
    m_clear->setPainter([this](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        const QColor c = T::brandDeep;
        p.setOpacity(look.hovered ? 1.0 : 0.7);
        const qreal side = dp(13);
        Ic::paint(p, QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side),
                  PosIcon::close, c);
    });
    m_clear->setFixedSize(dpSize(20, 20));
    // Runs after m_clear exists, because setData shows, hides and places it.
    setData(m_data);
}

// The label and the clear button both affect the width, so the layout is told to ask for the size
// hint again. A panel that is already open works on its own copy and is not changed by this.
void PageDateRange::setData(Data data) {
    m_data = std::move(data);
    m_clear->setVisible(m_data.range.has_value());
    updateGeometry();
    placeClear();
    update();
}

OverlayRoute* PageDateRange::panelRoute() const {
    return m_route;
}

QSize PageDateRange::sizeHint() const {
    const QString label = rangeLabel(m_data.range, m_data.min, m_data.today);
    const qreal text =
        chart::detail::lineSize(label, AppText::sans(13.5).withWeight(600), true).width();
    // The parts must add up to what paintButton and placeClear lay out: padding 12, icon 15, gap
    // 8, the text, 6 and 20 for the clear button, padding 12 and 2 to spare. With a range and a
    // text of 80 at scale 1, that is 155.
    const qreal clear = m_data.range ? dp(6) + dp(20) : 0;
    return {int(std::ceil(dp(12) + dp(15) + dp(8) + text + clear + dp(12) + 2)), dpi(40)};
}

void PageDateRange::resizeEvent(QResizeEvent* event) {
    HoverButton::resizeEvent(event);
    placeClear();
}

void PageDateRange::placeClear() {
    // The clear button at the end edge, 12 in less 4.
    const QRectF row = QRectF(rect()).adjusted(dpi(12) - dpi(4), 0, -(dpi(12) - dpi(4)), 0);
    const int x = int(PaintDirection(this).atEnd(row, m_clear->width()).left());
    m_clear->move(x, (height() - m_clear->height()) / 2);
}

void PageDateRange::paintButton(QPainter& p, const Look& look) {
    const bool active = m_data.range.has_value();
    const QColor color = active ? T::brandDeep : (look.hovered ? T::brand : T::ink2);
    const QRectF r(rect());
    paintRoundedBox(p, r, dp(11), active ? T::brandSoft : T::white,
                    active || look.hovered ? T::brand : T::line);
    const PaintDirection dir(this);
    const qreal side = dp(15);
    // Icon, then the label, from the start edge.
    auto run = dir.from(r, dp(12));
    Ic::paint(p, run.take(side, side, dp(8)), PosIcon::calendar, color);
    const QString label = rangeLabel(m_data.range, m_data.min, m_data.today);
    chart::detail::paintLine(p, label, AppText::sans(13.5).withWeight(600).withColor(color),
                             dir.rtl() ? chart::detail::Align::end : chart::detail::Align::start,
                             QPointF(run.at(), r.center().y()), false, dir.rtl());
}

// Each opening starts from a fresh state filled from the pill's data, so a choice that was left
// without applying is forgotten.
void PageDateRange::open() {
    OverlayHost* host = OverlayHost::of(this);
    // One panel at a time: a second tap does nothing while the panel is open, but a route that is
    // already closing does not stand in the way of a new one.
    if (!host || (m_route && !m_route->isClosing())) {
        return;
    }
    auto state = std::make_shared<PanelState>();
    state->min = m_data.min;
    state->today = m_data.today;
    state->days = m_data.days;
    if (m_data.range) {
        state->selection.first = m_data.range->from;
        state->selection.last = m_data.range->to;
    }
    state->view = (m_data.range ? m_data.range->to : m_data.today).left(7);
    // The host's width is compared after the display scale is divided out: 1200 pixels at a factor
    // of 2 are 600 and get the sheet.
    const bool wide = host->width() / DisplayScale::factor() > 640;
    state->phone = !wide;
    QPointer<PageDateRange> self(this);
    OverlayRouteOptions options;
    options.transition = OverlayTransition::none;
    if (wide) {
        options.barrier = Roles::none();
    }
    // Pushed without a page because the page takes its geometry from the route. The result
    // callback is empty: choices are reported through apply below, so closing the panel in another
    // way leaves the filter as it was.
    auto* route = host->push(nullptr, options, [](std::any) {});
    m_route = route;
    QPointer<OverlayRoute> routeAlive(route);
    // The pill or the route may be gone by the time the choice is applied, so both are held by
    // guarded pointers and tested. The route is dismissed before the owner is told, so an owner
    // that changes the page in its callback does so with the panel already on its way out.
    const auto apply = [self, routeAlive](std::optional<DateRange> result) {
        if (routeAlive) {
            routeAlive->dismiss();
        }
        if (self && self->m_onChanged) {
            self->m_onChanged(result);
        }
    };
    if (wide) {
        const QRect pill = anchorRectOf(this);
        const QRect screen(host->mapToGlobal(QPoint(0, 0)), host->size());
        // The box lines up with the pill's left side unless that would bring it within 8 of the
        // right side of the host. In a host of 1280, a pill at 1000 needs 1344, more than 1272,
        // and is aligned right; one at 900 needs 1244 and stays left.
        const bool alignRight = pill.left() - screen.left() + dpi(344) > screen.width() - dpi(8);
        auto* page = new RangeOverlayPage(pill, alignRight);
        auto* panel = new RangePanel(page->box(), state, apply);
        page->box()->layout()->addWidget(panel);
        page->setGeometry(route->rect());
        route->setPage(page);
        // Comes last: by now the panel is in the box, so its height can be measured, and the page
        // has its geometry, so the pill can be mapped into it.
        page->place();
    } else {
        auto* page = new RangeSheetPage;
        // The same panel, state and callback as in the wide form; the page around it is what
        // differs.
        auto* panel = new RangePanel(page->sheet(), state, apply);
        page->sheet()->layout()->addWidget(panel);
        page->setGeometry(route->rect());
        route->setPage(page);
        page->place();
    }
}

}  // namespace velora
