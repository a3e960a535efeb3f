/*
 * Shows two popups next to an anchor, one for choosing a day and one for choosing a month, plus a
 * button that hands out its own screen rectangle as such an anchor. Each entry point creates a
 * small shared state, and openPicker pushes an overlay route whose page rebuilds its content from
 * that state. A tap either changes the state and asks for a deferred rebuild, or closes the route
 * with a QDate. The callback receives that date, or nullopt when the route ends without one, and
 * the coroutine overloads wait on the same callback. Placement is worked out in unscaled units and
 * turned into pixels when geometry is set.
 */
#include "kit/picker/date_picker.h"
#include "kit/layout/paint_direction.h"
#include "kit/theme/colour_roles.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "core/utils/clock.h"
#include "kit/chart/chart_text_p.h"
#include "kit/icon/ic.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/overlay/overlay_host.h"
#include "kit/picker/picker_parts_p.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"
#include "kit/theme/shadow_painter.h"

namespace velora {

using picker_detail::paintedButton;
using picker_detail::paintFitted;

// Indexed from 0, so callers pass QDate::month() - 1. The list is built on the first call and
// lives until the program ends, which makes the returned reference fine to keep.
const QStringList& monthNames() {
    static const QStringList names = {
        QStringLiteral("كانون الثاني"), QStringLiteral("شباط"),
        QStringLiteral("آذار"),         QStringLiteral("نيسان"),
        QStringLiteral("أيار"),         QStringLiteral("حزيران"),
        QStringLiteral("تموز"),         QStringLiteral("آب"),
        QStringLiteral("أيلول"),        QStringLiteral("تشرين الأول"),
        QStringLiteral("تشرين الثاني"), QStringLiteral("كانون الأول")};
    return names;
}

// Same 0-based order as monthNames(), with the two-word names cut down to fit a month cell. Both
// lists must keep twelve entries in calendar order, because cells look names up by position.
const QStringList& shortMonthNames() {
    static const QStringList names = {
        QStringLiteral("كانون٢"), QStringLiteral("شباط"),   QStringLiteral("آذار"),
        QStringLiteral("نيسان"),  QStringLiteral("أيار"),   QStringLiteral("حزيران"),
        QStringLiteral("تموز"),   QStringLiteral("آب"),     QStringLiteral("أيلول"),
        QStringLiteral("تشرين١"), QStringLiteral("تشرين٢"), QStringLiteral("كانون١")};
    return names;
}

// The result is in global coordinates, so it can be handed to a page with a different parent,
// which maps it back. A null widget gives an empty rectangle at the origin.
QRect anchorRectOf(const QWidget* widget) {
    if (!widget) {
        return {};
    }
    return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
}

namespace date_picker {

// Works purely on numbers in unscaled units, with the anchor relative to the given screen area.
// The height passes through unchanged; only the width shrinks, to leave 10 on either side.
Placement place(QSize screen, QRect anchor, int width, int height) {
    Placement out;
    const int w = std::min(width, screen.width() - 20);
    int top = 0;
    // The 16 covers the 8 gap to the anchor and 8 of spare room under the popup. With a screen
    // height of 800, a popup of 400 and an anchor at y 100 that is 40 high, 660 is left and 660 >
    // 416, so it opens below at 148.
    if (screen.height() - (anchor.y() + anchor.height()) > height + 16) {
        out.below = true;
        top = anchor.y() + anchor.height() + 8;
    } else {
        out.below = false;
        // With the anchor at y 600 only 160 is left below, so the popup goes above at 600 - 400 -
        // 8 = 192. The inner max keeps the upper bound from falling under 10 on a tiny screen,
        // since std::clamp is undefined when its bounds are reversed.
        top = std::clamp(anchor.y() - height - 8, 10, std::max(10, screen.height() - 10));
    }
    const int centre = anchor.x() + anchor.width() / 2;
    // Centred on the anchor, then pushed back inside the margins. An anchor at x 20 and 30 wide
    // has its centre at 35; a popup of 300 would start at -115 and is moved to 10.
    const int left = std::clamp(centre - w / 2, 10, std::max(10, screen.width() - 10 - w));
    out.rect = QRect(left, top, w, height);
    return out;
}

// Qt numbers Monday 1 to Sunday 7, and the remainder turns Sunday into 0, giving a week that
// starts on Sunday. A month beginning on a Wednesday gets 3 blanks. The order of the weekday
// letters in buildDayPicker depends on this.
int leadingBlanks(QDate firstOfMonth) {
    return firstOfMonth.dayOfWeek() % 7;
}

// Goes through the first of the month, so the result is again a first and no day gets clipped: 31
// January plus one month gives 1 February, not the 28th or 29th.
QDate shiftMonth(QDate view, int months) {
    const QDate first(view.year(), view.month(), 1);
    return first.addMonths(months);
}

QDate yesterday(QDate today) {
    return today.addDays(-1);
}

// Without an initial date the month picker starts one year ahead of today, so a today in 2025
// opens on 2026.
int initialYear(std::optional<QDate> initial, QDate today) {
    return initial ? initial->year() : today.year() + 1;
}

// The strip shows base to base + 7 and moves only when the year leaves it. With base 2025, the
// year 2032 keeps the strip, while 2033 or 2024 becomes the new first cell.
int stripBaseAfter(int base, int year) {
    return (year < base || year > base + 7) ? year : base;
}

// Counts how many leading months of the shown year lie before the current one. If today is in June
// 2025, the result is 12 for 2024, 5 for 2025 (January to May) and 0 for 2026.
int dimmedMonths(int year, QDate today) {
    if (year < today.year()) {
        return 12;
    }
    if (year == today.year()) {
        return today.month() - 1;
    }
    return 0;
}

// Counts from the first of the current month, so the day of today has no influence: 31 August 2025
// plus 6 gives 1 February 2026.
QDate plusMonths(QDate today, int months) {
    return QDate(today.year(), today.month(), 1).addMonths(months);
}

// Pads with zeros on the left only: 7 becomes 07, while a number that already has two or more
// digits is left whole.
QString pad2(int n) {
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

}  // namespace date_picker

namespace {

// An injected clock takes precedence over the system one, so the highlighted day, the dimmed
// months and the quick choices can all be driven by a fixed date.
QDate todayOf(const DatePickerOptions& options) {
    return options.clock ? options.clock->now().date() : Clock::system().now().date();
}

const QColor& kBarrier = Roles::pickerBarrier;

// The route's page: transparent, the panel placed next to the anchor, its
// shadows painted behind it. Presses outside the panel reach the barrier.
class PickerPage : public QWidget {
public:
    // The sizes are unscaled, and the anchor is in global coordinates. The page itself has no
    // layout: placePanel sets the panel's geometry by hand, while the panel's own vertical layout
    // holds the content.
    PickerPage(QRect anchor, int width, int height) : m_anchor(anchor), m_w(width), m_h(height) {
        setObjectName(QStringLiteral("datePickerPage"));
        m_panel = new QWidget(this);
        m_panel->setObjectName(QStringLiteral("datePickerPanel"));
        // The panel draws no background of its own; paintEvent of the page draws the rounded box
        // underneath it, together with the shadows that reach beyond the panel's edges.
        m_panel->setAttribute(Qt::WA_StyledBackground, false);
        auto* layout = new QVBoxLayout(m_panel);
        layout->setContentsMargins(dpMargins(13, 13, 13, 13));
        layout->setSpacing(0);
    }

    QWidget* panel() const { return m_panel; }

    // Follows the route's transition t (0 off, 1 in place): the page, panel
    // and shadows together, fades with t and grows from 0.94 about the
    // panel's edge next to the anchor; at rest it is drawn directly.
    void setTransition(qreal t, bool closing) {
        auto* effect = dynamic_cast<picker_detail::PopEffect*>(graphicsEffect());
        // A closing route may still report 1 at its start, so the effect is dropped only when
        // opening has finished. Passing nullptr makes Qt delete the installed effect, which is why
        // it is looked up afresh on each call instead of being stored.
        if (t >= 1.0 && !closing) {
            if (effect) {
                setGraphicsEffect(nullptr);
            }
            return;
        }
        if (!effect) {
            // The fixed point is taken from the panel's geometry when the effect is created, so
            // placePanel must have run before the first transition step. It is the top edge for a
            // panel below the anchor and the bottom edge for one above.
            const QRectF box = m_panel->geometry();
            effect = new picker_detail::PopEffect(
                this, m_below ? QPointF(box.center().x(), box.top())
                              : QPointF(box.center().x(), box.bottom()));
            setGraphicsEffect(effect);
        }
        effect->setProgress(t);
    }
    // The cast holds because the constructor gives the panel a QVBoxLayout; replacing it with
    // another layout type would break this accessor.
    QVBoxLayout* panelLayout() const { return static_cast<QVBoxLayout*>(m_panel->layout()); }
    bool below() const { return m_below; }

    // Maps the anchor into the page, divides by the display scale for place(), and scales the
    // answer back to pixels. It runs on every resize and after each rebuild, because the content's
    // height changes between, say, a month of four weeks and one of six.
    void placePanel() {
        const QRect local(mapFromGlobal(m_anchor.topLeft()), m_anchor.size());
        const auto placement = date_picker::place(
            size() / DisplayScale::factor(),
            QRect(local.topLeft() / DisplayScale::factor(), local.size() / DisplayScale::factor()),
            m_w, m_h);
        m_below = placement.below;
        const int w = dpi(placement.rect.width());
        // The width is fixed before the height is read, so the size hint is asked for at the width
        // the panel will really have.
        m_panel->setFixedWidth(w);
        m_panel->adjustSize();
        const int h = m_panel->sizeHint().height();
        int top = dpi(placement.rect.top());
        if (!m_below) {
            // Opens above: the panel keeps its natural height and ends where
            // a popup of the route's height would.
            top = std::max(dpi(10), top + dpi(m_h) - h);
        }
        m_panel->setGeometry(dpi(placement.rect.left()), top, w, h);
        // The page paints the box and shadows from the panel's geometry, so it has to be repainted
        // even when its own size stays the same.
        update();
    }

protected:
    void resizeEvent(QResizeEvent*) override { placePanel(); }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = m_panel->geometry();
        paintShadows(
            p, box, dp(18),
            {BoxShadow{T::withAlpha(T::shadowBase, T::shadowAlphaStrong), QPointF(0, 16), 40, 0},
             BoxShadow{T::withAlpha(T::shadowBase, T::shadowAlphaLight), QPointF(0, 2), 6, 0}});
        paintRoundedBox(p, box, dp(18), T::white, T::line);
    }

private:
    QRect m_anchor;
    int m_w;
    int m_h;
    bool m_below = true;
    QWidget* m_panel = nullptr;
};

// The radius is unscaled and is scaled here, whereas the rectangle is already in pixels. Callers
// must not pass a radius that has been through dp().
void paintCellLook(QPainter& p, const QRectF& r, qreal radius, const QColor& fill,
                   const QColor& border) {
    paintRoundedBox(p, r, dp(radius), fill, border);
}

// The header: previous (at the start, the right), the title area, next.
QWidget* buildNav(QWidget* parent, std::optional<QString> title, int year,
                  std::function<void()> previous, std::function<void()> next,
                  std::function<void()> titleAction) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(dpi(8));
    // Captures by reference because it is called only while buildNav runs. The paint function
    // inside runs later and therefore keeps its own copy of the icon.
    const auto navButton = [&](const QString& name, PosIcon icon, std::function<void()> action) {
        return paintedButton(
            row, name, std::move(action),
            [icon](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
                paintCellLook(p, r, 13, look.hovered ? T::hoverTint : T::white,
                              look.hovered ? T::brand : T::line);
                const qreal side = dp(19);
                Ic::paint(p,
                          QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side),
                          icon, look.hovered ? T::brand : T::ink2);
            },
            dpi(44), dpi(44));
    };
    h->addWidget(navButton(QStringLiteral("pickerPrevious"), PosIcon::chevR, std::move(previous)));
    // Must be read before titleAction is moved into the button, since a moved-from function no
    // longer tells whether there was an action. The flag decides on the chevron, the hover look
    // and the keyboard focus.
    const bool hasAction = static_cast<bool>(titleAction);
    auto* titleArea = paintedButton(
        row, QStringLiteral("pickerTitle"), std::move(titleAction),
        [title, year, hasAction](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
            const bool lit = look.hovered && hasAction;
            if (lit) {
                paintCellLook(p, r, 13, T::hoverTint, T::brand);
            }
            const TextStyle titleStyle =
                AppText::sans(15).withWeight(800).withColor(lit ? T::brandDeep : T::ink);
            const TextStyle yearStyle =
                title ? AppText::mono(13.5).withWeight(800).withColor(T::muted)
                      : AppText::mono(17).withWeight(800).withColor(T::ink);
            const QString yearText = QString::number(year);
            // Without a title, as in the month picker, the title's width and gap are 0 and the
            // year stands alone in a larger size.
            const qreal titleW =
                title ? chart::detail::lineSize(*title, titleStyle, true).width() : 0;
            const qreal yearW = chart::detail::lineSize(yearText, yearStyle).width();
            const qreal chevW = hasAction ? dp(14) + dp(7) : 0;
            const qreal gap = title ? dp(7) : 0;
            // When space runs out only the title gives way. At scale 1 in a width of 200, a title
            // of 180, gap 7, year 40 and chevron part 21 need 248; the total is capped at 192,
            // leaving 192 - 68 = 124 for the title while the year and chevron keep their full
            // size.
            const qreal total = std::min(r.width() - dp(8), titleW + gap + yearW + chevW);
            const qreal titleSlot = std::max<qreal>(0, total - gap - yearW - chevW);
            // Right to left: title at the right, then the year, then the chevron.
            qreal x = r.center().x() + total / 2;
            if (title) {
                paintFitted(p, *title, titleStyle,
                            QRectF(x - titleSlot, r.top(), titleSlot, r.height()));
                x -= titleSlot + gap;
            }
            // Here x is the right edge of the year's text; each part drawn then moves x left by
            // its own width.
            chart::detail::paintLine(p, yearText, yearStyle, chart::detail::Align::end,
                                     QPointF(x, r.center().y()));
            x -= yearW;
            if (hasAction) {
                x -= dp(7);
                const qreal side = dp(14);
                Ic::paint(p, QRectF(x - side, r.center().y() - side / 2, side, side),
                          PosIcon::chevD, T::muted);
            }
        },
        dpi(44));
    if (!hasAction) {
        titleArea->setFocusPolicy(Qt::NoFocus);
    }
    h->addWidget(titleArea, 1);
    h->addWidget(navButton(QStringLiteral("pickerNext"), PosIcon::chevL, std::move(next)));
    return row;
}

// Cells cut into rows of `columns`, each an equal share of the width; a
// short last row keeps its cells at the column width.
QWidget* buildGrid(QWidget* parent, int columns, int gap, const QList<QWidget*>& cells) {
    auto* grid = new QWidget(parent);
    auto* g = new QGridLayout(grid);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(dpi(gap));
    g->setVerticalSpacing(dpi(gap));
    for (int c = 0; c < columns; ++c) {
        g->setColumnStretch(c, 1);
    }
    for (int i = 0; i < cells.size(); ++i) {
        cells[i]->setParent(grid);
        g->addWidget(cells[i], i / columns, i % columns);
    }
    return grid;
}

// Fills a place before the first day so that day 1 falls under its weekday. It has no parent until
// buildGrid adopts it.
QWidget* blankCell(int height) {
    auto* w = new QWidget;
    w->setFixedHeight(dpi(height));
    return w;
}

// Both selected and the index given to pick count from 0, while the visible number and the object
// name count from 1. The value dimmed is a count of leading cells: 5 fades January to May. Fading
// affects painting alone, so those months can still be picked.
QWidget* buildMonthGrid(QWidget* parent, std::optional<int> selected, int dimmed,
                        std::function<void(int)> pick) {
    QList<QWidget*> cells;
    for (int i = 0; i < 12; ++i) {
        const bool sel = selected && *selected == i;
        const QString name = shortMonthNames()[i];
        const QString number = date_picker::pad2(i + 1);
        const qreal opacity = i < dimmed ? 0.42 : 1.0;
        cells << paintedButton(
            nullptr, QStringLiteral("monthCell_%1").arg(i + 1), [pick, i] { pick(i); },
            [sel, name, number, opacity](QPainter& p, const QRectF& r,
                                         const HoverButton::Look& look) {
                p.setOpacity(opacity);
                paintCellLook(
                    p, r, 13,
                    sel ? Roles::accentFill.base : (look.hovered ? T::hoverTint : T::white),
                    sel ? Roles::accentFill.base : (look.hovered ? T::brand : T::line));
                const TextStyle nameStyle = AppText::sans(12.5).withWeight(700).withColor(
                    sel ? T::white : (look.hovered ? T::brandDeep : T::ink));
                const TextStyle numStyle = AppText::mono(10.5).withWeight(800).withColor(
                    sel ? T::withAlpha(T::white, 0xCC) : T::muted);
                const QSizeF a = chart::detail::lineSize(name, nameStyle, true);
                const QSizeF b = chart::detail::lineSize(number, numStyle);
                // Name and number are centred as one block. With heights 16 and 12 and a gap of 1
                // the block is 29 high, so the name starts 14.5 above the middle of the cell.
                const qreal top = r.center().y() - (a.height() + dp(1) + b.height()) / 2;
                paintFitted(p, name, nameStyle,
                            QRectF(r.left() + dp(4), top, r.width() - dp(8), a.height()));
                chart::detail::paintLine(
                    p, number, numStyle, chart::detail::Align::center,
                    QPointF(r.center().x(), top + a.height() + dp(1) + b.height() / 2));
            },
            dpi(52));
    }
    return buildGrid(parent, 3, 6, cells);
}

// Each entry is an object name, a label and an action, laid out in one row with equal widths. The
// list can be a temporary, because the buttons keep copies of what they use.
QWidget* buildFoot(QWidget* parent,
                   const QList<std::tuple<QString, QString, std::function<void()>>>& quicks) {
    auto* foot = new QWidget(parent);
    auto* v = new QVBoxLayout(foot);
    v->setContentsMargins(0, dpi(11), 0, 0);
    v->setSpacing(dpi(11));
    auto* rule = new QWidget(foot);
    rule->setFixedHeight(1);
    // A plain QWidget does not fill itself from its palette unless this is set; without it the
    // dividing line would stay invisible.
    rule->setAutoFillBackground(true);
    QPalette pal = rule->palette();
    pal.setColor(QPalette::Window, T::line);
    rule->setPalette(pal);
    v->addWidget(rule);
    auto* row = new QWidget(foot);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(dpi(7));
    for (const auto& [name, label, action] : quicks) {
        const QString text = label;
        h->addWidget(paintedButton(
                         row, name, action,
                         [text](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
                             paintCellLook(p, r, 12, look.hovered ? T::hoverTint : T::white,
                                           look.hovered ? T::brand : T::line);
                             paintFitted(p, text,
                                         AppText::sans(12.5).withWeight(700).withColor(
                                             look.hovered ? T::brand : T::ink2),
                                         r.adjusted(dp(6), 0, -dp(6), 0));
                         },
                         dpi(40)),
                     1);
    }
    v->addWidget(row);
    return foot;
}

// The content of a picker, rebuilt whole after every tap inside it; the
// focus goes back to the part of the same name.
class PickerContent : public QObject {
public:
    // Being a child of the page, it is destroyed with it, and the page pointer stays valid for as
    // long as this object exists.
    explicit PickerContent(PickerPage* page) : QObject(page), m_page(page) {}
    // Has to be called before the first rebuild(), because calling an empty std::function throws.
    void setBuild(std::function<QWidget*(QWidget*)> build) { m_build = std::move(build); }

    // Swaps the content for a newly built one, which means no widget has to be updated in place.
    // Anything that should survive a tap must therefore live in the shared state and not in a
    // widget.
    void rebuild() {
        QString focused;
        // The name is noted before the old content is hidden, since hiding takes the focus away.
        // Focus outside the content is left alone.
        if (QWidget* f = QApplication::focusWidget();
            f && m_current && m_current->isAncestorOf(f)) {
            focused = f->objectName();
        }
        if (m_current) {
            // deleteLater() waits for the event loop, so the old content is still in the layout
            // for now. Hiding it makes the layout leave it out of the panel's size.
            m_current->hide();
            m_current->deleteLater();
        }
        m_current = m_build(m_page->panel());
        m_page->panelLayout()->addWidget(m_current);
        m_page->placePanel();
        m_current->show();
        if (!focused.isEmpty()) {
            // A part may have no counterpart after the change, such as a month cell once the view
            // is back on days; the focus is then not restored.
            if (auto* again = m_current->findChild<QWidget*>(focused)) {
                again->setFocus(Qt::TabFocusReason);
            }
        }
    }

private:
    PickerPage* m_page;
    std::function<QWidget*(QWidget*)> m_build;
    QPointer<QWidget> m_current;
};

struct DayState {
    // Held as the first of the shown month by every assignment, which lets the year steps keep the
    // month without hitting a missing day such as 29 February.
    QDate view;
    bool monthChoice = false;
    // The date the caller passed in. It only marks a cell; a new choice closes the picker instead
    // of changing it.
    std::optional<QDate> selected;
};

// Builds one snapshot of the state. The handlers keep the state alive through the shared pointer,
// change it, and then ask for a rebuild that replaces the widgets they belong to.
QWidget* buildDayPicker(QWidget* parent, std::shared_ptr<DayState> s, DatePickerOptions options,
                        OverlayRoute* route, std::function<void()> rebuild) {
    const QDate today = todayOf(options);
    auto* content = new QWidget(parent);
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    const int y = s->view.year();
    const int m = s->view.month();
    // The arrows step by a year while months are being chosen and by a month otherwise. From
    // January 2025, going back leads to January 2024 in the first case and December 2024 in the
    // second.
    const auto previous = [s, rebuild] {
        s->view = s->monthChoice ? QDate(s->view.year() - 1, s->view.month(), 1)
                                 : date_picker::shiftMonth(s->view, -1);
        rebuild();
    };
    const auto next = [s, rebuild] {
        s->view = s->monthChoice ? QDate(s->view.year() + 1, s->view.month(), 1)
                                 : date_picker::shiftMonth(s->view, 1);
        rebuild();
    };
    const auto toggle = [s, rebuild] {
        s->monthChoice = !s->monthChoice;
        rebuild();
    };
    v->addWidget(buildNav(content,
                          s->monthChoice ? QStringLiteral("اختر الشهر") : monthNames()[m - 1], y,
                          previous, next, toggle));
    v->addSpacing(dpi(10));
    if (s->monthChoice) {
        // Marks the month being viewed, not the caller's date, and dims nothing because past
        // months are ordinary targets here. A pick only returns to the day view of that month; the
        // route stays open.
        v->addWidget(buildMonthGrid(content, m - 1, 0, [s, rebuild](int i) {
            s->view = QDate(s->view.year(), i + 1, 1);
            s->monthChoice = false;
            rebuild();
        }));
    } else {
        auto* weekdays = new QWidget(content);
        weekdays->setObjectName(QStringLiteral("pickerWeekdays"));
        weekdays->setFixedHeight(dpi(26));
        auto* wh = new QHBoxLayout(weekdays);
        wh->setContentsMargins(0, 0, 0, 0);
        wh->setSpacing(0);
        // Sunday first, matching leadingBlanks(). Changing the first day of the week means
        // changing both together, or the days would stand under the wrong letters.
        static const QStringList initials = {
            QStringLiteral("ح"), QStringLiteral("ن"), QStringLiteral("ث"), QStringLiteral("ر"),
            QStringLiteral("خ"), QStringLiteral("ج"), QStringLiteral("س")};
        for (const QString& letter : initials) {
            auto* cell = paintedButton(
                weekdays, QString(), nullptr,
                [letter](QPainter& p, const QRectF& r, const HoverButton::Look&) {
                    paintFitted(p, letter, AppText::sans(11.5).withWeight(800).withColor(T::muted),
                                r);
                },
                dpi(26));
            // The letters reuse the painted button for its drawing only; without this, the Tab key
            // would stop at seven parts that do nothing.
            cell->setFocusPolicy(Qt::NoFocus);
            wh->addWidget(cell, 1);
        }
        v->addWidget(weekdays);
        v->addSpacing(dpi(4));
        QList<QWidget*> cells;
        const QDate first(y, m, 1);
        // With the first on a Wednesday, three blanks put day 1 at index 3, under the fourth
        // letter, and day 5 at index 7, which opens the second row on a Sunday.
        for (int i = 0; i < date_picker::leadingBlanks(first); ++i) {
            cells << blankCell(44);
        }
        for (int d = 1; d <= first.daysInMonth(); ++d) {
            const QDate day(y, m, d);
            const bool sel = s->selected && *s->selected == day;
            const bool isToday = day == today;
            cells << paintedButton(
                nullptr, QStringLiteral("dayCell_%1").arg(d),
                [route, day] {
                    if (route) {
                        route->closeWith(day);
                    }
                },
                [d, sel, isToday](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
                    if (sel) {
                        paintShadows(
                            p, r, dp(12),
                            {BoxShadow{T::withAlpha(T::brand, 0x4D), QPointF(0, 5), 13, 0}});
                    }
                    paintCellLook(
                        p, r, 12,
                        sel ? Roles::accentFill.base
                            : (look.hovered ? T::hoverTint : Roles::none()),
                        sel ? Roles::accentFill.base
                            : (look.hovered ? T::brand : (isToday ? T::line : Roles::none())));
                    const TextStyle num = AppText::mono(14).withWeight(700).withColor(
                        sel ? T::white : (look.hovered ? T::brandDeep : T::ink));
                    const QSizeF size = chart::detail::lineSize(QString::number(d), num);
                    // The bar's height and its gap count towards the centred block, so today's
                    // number moves up to make room. At scale 1 the extra is 6 and the number rises
                    // by 3. A selected today has no bar and stays centred.
                    const qreal barH = isToday && !sel ? dp(3) + dp(3) : 0;
                    const qreal top = r.center().y() - (size.height() + barH) / 2;
                    chart::detail::paintLine(p, QString::number(d), num,
                                             chart::detail::Align::center,
                                             QPointF(r.center().x(), top + size.height() / 2));
                    if (isToday && !sel) {
                        p.fillRect(QRectF(r.center().x() - dp(7), top + size.height() + dp(3),
                                          dp(14), dp(3)),
                                   T::orange);
                    }
                },
                dpi(44));
        }
        v->addWidget(buildGrid(content, 7, 4, cells));
    }
    // The quick choices use the day read at the start of this build and ignore the month on view,
    // so they close with the same dates wherever the user has browsed.
    v->addWidget(buildFoot(
        content, {{QStringLiteral("quickToday"), QStringLiteral("اليوم"),
                   [route, today] {
                       if (route) {
                           route->closeWith(today);
                       }
                   }},
                  {QStringLiteral("quickYesterday"), QStringLiteral("أمس"), [route, today] {
                       if (route) {
                           route->closeWith(date_picker::yesterday(today));
                       }
                   }}}));
    return content;
}

struct MonthState {
    int year = 0;
    // First year of the eight-year strip. Kept apart from year so that choosing another year
    // already in the strip moves the highlight and not the cells.
    int base = 0;
    std::optional<QDate> initial;
};

// Choosing a year only redraws the picker; choosing a month or a quick entry closes the route. The
// resulting date is in each case the first of a month.
QWidget* buildMonthPicker(QWidget* parent, std::shared_ptr<MonthState> s, DatePickerOptions options,
                          OverlayRoute* route, std::function<void()> rebuild) {
    const QDate today = todayOf(options);
    auto* content = new QWidget(parent);
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // The single way to change the year, shared by arrows and year cells, so the strip is brought
    // back around the new year before anything is redrawn.
    const auto goYear = [s, rebuild](int y) {
        s->year = y;
        s->base = date_picker::stripBaseAfter(s->base, y);
        rebuild();
    };
    v->addWidget(buildNav(
        content, std::nullopt, s->year, [goYear, s] { goYear(s->year - 1); },
        [goYear, s] { goYear(s->year + 1); }, nullptr));
    v->addSpacing(dpi(10));
    QList<QWidget*> years;
    for (int y = s->base; y < s->base + 8; ++y) {
        const bool sel = y == s->year;
        years << paintedButton(
            nullptr, QStringLiteral("yearCell_%1").arg(y), [goYear, y] { goYear(y); },
            [y, sel](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
                paintCellLook(
                    p, r, 12,
                    sel ? Roles::accentFill.base : (look.hovered ? T::hoverTint : Roles::none()),
                    sel ? Roles::accentFill.base : (look.hovered ? T::brand : T::line));
                chart::detail::paintLine(
                    p, date_picker::pad2(((y % 100) + 100) % 100),
                    AppText::mono(14).withWeight(700).withColor(sel ? T::white : T::ink),
                    chart::detail::Align::center, r.center());
            },
            dpi(38));
    }
    v->addWidget(buildGrid(content, 4, 6, years));
    v->addSpacing(dpi(9));
    std::optional<int> selected;
    // The mark needs the matching year too; otherwise an initial March 2027 would light up March
    // in every year shown.
    if (s->initial && s->initial->year() == s->year) {
        selected = s->initial->month() - 1;
    }
    v->addWidget(buildMonthGrid(content, selected, date_picker::dimmedMonths(s->year, today),
                                [route, s](int i) {
                                    if (route) {
                                        route->closeWith(QDate(s->year, i + 1, 1));
                                    }
                                }));
    // Makes one close action per offset. The offsets count from today's month, not from the year
    // on view.
    const auto plus = [route, today](int n) {
        return [route, today, n] {
            if (route) {
                route->closeWith(date_picker::plusMonths(today, n));
            }
        };
    };
    v->addWidget(
        buildFoot(content, {{QStringLiteral("quickPlus6"), QStringLiteral("+٦ أشهر"), plus(6)},
                            {QStringLiteral("quickPlus12"), QStringLiteral("+سنة"), plus(12)},
                            {QStringLiteral("quickPlus24"), QStringLiteral("+سنتين"), plus(24)}}));
    return content;
}

using ContentBuilder =
    std::function<QWidget*(QWidget* parent, OverlayRoute* route, std::function<void()> rebuild)>;

// The callback gets its answer through the route's result, never during this call. The returned
// route is null if the context has no overlay host.
OverlayRoute* openPicker(QWidget* context, QRect anchor, int width, int height,
                         ContentBuilder build, std::function<void(std::optional<QDate>)> onResult) {
    OverlayHost* host = OverlayHost::of(context);
    QPointer<QWidget> alive(context);
    // Nothing is reported once the context widget is gone, because the callback probably reaches
    // into it. The pointer form of any_cast yields null for an empty or differently typed result,
    // which turns a dismissal into nullopt; closing code must therefore pass exactly a QDate.
    auto done = [alive, onResult = std::move(onResult)](std::any result) {
        if (!alive || !onResult) {
            return;
        }
        if (const QDate* d = std::any_cast<QDate>(&result)) {
            onResult(*d);
        } else {
            onResult(std::nullopt);
        }
    };
    if (!host) {
        // Deferred so that the caller has the null return value before the callback runs, the same
        // order as with a real popup.
        QTimer::singleShot(0, qApp, [done] { done(std::any()); });
        return nullptr;
    }
    OverlayRouteOptions options;
    options.barrier = kBarrier;
    options.barrierLabel = QStringLiteral("إغلاق");
    options.transition = OverlayTransition::page;
    options.transitionMs = date_picker::kTransitionMs;
    // Pushed without a page because the content's handlers need the route first; setPage() adds
    // the page once it has been built.
    auto* route = host->push(nullptr, options, std::move(done));
    auto* page = new PickerPage(anchor, width, height);
    auto* content = new PickerContent(page);
    // Looked up again at each rebuild, so a build that happens after the route has been destroyed
    // receives null instead of a dangling pointer.
    QPointer<OverlayRoute> routeAlive(route);
    content->setBuild([build, routeAlive, content](QWidget* parent) {
        return build(parent, routeAlive.data(), [content] {
            // Rebuilt after the tap that asked for it has finished.
            QTimer::singleShot(0, content, [content] { content->rebuild(); });
        });
    });
    // Comes before the first rebuild, as placePanel measures the room around the anchor from the
    // page's size.
    page->setGeometry(route->rect());
    content->rebuild();
    route->setPage(page);
    // In and out with the route's own time, the same way both ways.
    QObject::connect(route, &OverlayRoute::progressChanged, page,
                     [page, route](qreal t) { page->setTransition(t, route->isClosing()); });
    // Applies the starting value by hand, so the page does not appear at full strength before the
    // first progress signal arrives.
    page->setTransition(route->progress(), route->isClosing());
    return route;
}

// The awaited form: the popup is opened here, outside the coroutine, which
// only waits.
template <class Open>
QCoro::Task<std::optional<QDate>> awaited(Open open) {
    // Shared by the callback and the waiting side, so it outlives whichever of them finishes
    // first.
    auto state = std::make_shared<modal_detail::ResultState<QDate>>();
    open([state](std::optional<QDate> d) {
        state->value = d;
        state->done = true;
        // Value and flag are set before resuming, as the waiter continues right inside resume().
        // Exchanging the handle for an empty one keeps it from being resumed twice.
        if (auto waiter = std::exchange(state->waiter, {})) {
            waiter.resume();
        }
    });
    return modal_detail::awaitResult<QDate>(std::move(state));
}

}  // namespace

// Opens on the month of the initial date, or on today's month without one. In the second case no
// day is marked as selected.
OverlayRoute* showPosDayPicker(QWidget* context, QRect anchor, std::optional<QDate> initial,
                               std::function<void(std::optional<QDate>)> onResult,
                               DatePickerOptions options) {
    auto state = std::make_shared<DayState>();
    state->selected = initial;
    const QDate start = initial.value_or(todayOf(options));
    state->view = QDate(start.year(), start.month(), 1);
    return openPicker(
        context, anchor, date_picker::kDayWidth, date_picker::kDayHeight,
        [state, options](QWidget* parent, OverlayRoute* route, std::function<void()> rebuild) {
            return buildDayPicker(parent, state, options, route, std::move(rebuild));
        },
        std::move(onResult));
}

QCoro::Task<std::optional<QDate>> showPosDayPicker(QWidget* context, QRect anchor,
                                                   std::optional<QDate> initial,
                                                   DatePickerOptions options) {
    // Capturing by reference works because awaited() calls this function before it returns;
    // nothing refers to these parameters through it later. The std::function argument selects the
    // callback overload.
    return awaited([&](std::function<void(std::optional<QDate>)> done) {
        showPosDayPicker(context, anchor, initial, std::move(done), options);
    });
}

OverlayRoute* showPosMonthPicker(QWidget* context, QRect anchor, std::optional<QDate> initial,
                                 std::function<void(std::optional<QDate>)> onResult,
                                 DatePickerOptions options) {
    auto state = std::make_shared<MonthState>();
    state->initial = initial;
    state->year = date_picker::initialYear(initial, todayOf(options));
    // The strip starts at the opening year: an initial date in 2027 shows 2027 to 2034.
    state->base = state->year;
    return openPicker(
        context, anchor, date_picker::kMonthWidth, date_picker::kMonthHeight,
        [state, options](QWidget* parent, OverlayRoute* route, std::function<void()> rebuild) {
            return buildMonthPicker(parent, state, options, route, std::move(rebuild));
        },
        std::move(onResult));
}

QCoro::Task<std::optional<QDate>> showPosMonthPicker(QWidget* context, QRect anchor,
                                                     std::optional<QDate> initial,
                                                     DatePickerOptions options) {
    return awaited([&](std::function<void(std::optional<QDate>)> done) {
        showPosMonthPicker(context, anchor, initial, std::move(done), options);
    });
}

// The rectangle is taken at the moment of the tap, so it follows a button that has been moved or
// scrolled. With an empty onPick a tap does nothing.
PosCalendarButton::PosCalendarButton(std::function<void(QRect)> onPick, const ButtonStyle& style,
                                     QWidget* parent)
    : Button(style,
             {.icon = PosIcon::calendar,
              .onTap =
                  [this, onPick = std::move(onPick)] {
                      if (onPick) {
                          onPick(anchorRectOf(this));
                      }
                  },
              .tooltip = QStringLiteral("اختر من التقويم"),
              .name = QStringLiteral("posCalendarButton")},
             parent) {
    // The width stays at the size hint while the height stretches with the row the button sits in.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // The surface's own ring, not the square box's.
    setFocusRadius(10);
}

namespace {
// Holds everything the two sizes have in common, so that they differ in the icon side alone.
ButtonStyle calendarButtonStyle(qreal iconSide) {
    return ButtonStyle{.height = 40,
                       .radius = 0,
                       .iconSide = iconSide,
                       .tone = Roles::accent,
                       .dims = false,
                       .restFill = Roles::none(),
                       .hoverFill = Roles::info.soft,
                       .restInk = Roles::ink.soft,
                       .hoverInk = Roles::accent.base,
                       .hoverSnaps = true};
}
}  // namespace

// Built on first use and then shared, so the colours are read from the roles once and the
// reference stays valid.
const ButtonStyle& PosCalendarButton::style() {
    static const ButtonStyle style = calendarButtonStyle(15);
    return style;
}

const ButtonStyle& PosCalendarButton::compactStyle() {
    static const ButtonStyle style = calendarButtonStyle(14);
    return style;
}

QSize PosCalendarButton::sizeHint() const {
    return {dpi(30), dpi(40)};
}

// Goes straight to QWidget and past the version in Button. Without a layout QWidget reports no
// minimum, so the height may shrink below 40, while the fixed policy still holds the width at the
// hint.
QSize PosCalendarButton::minimumSizeHint() const {
    return QWidget::minimumSizeHint();
}

void PosCalendarButton::paintButton(QPainter& p, const Look& look) {
    // The colours follow the pointer at once, not its tween.
    face().paint(p, QRectF(rect()), isEnabledButton(), look.hovered ? 1 : 0);
    // Drawn after the face, so the hover fill does not cover it.
    p.fillRect(PaintDirection(this).atStart(QRectF(rect()), 1), Roles::surface.strong);
}

}  // namespace velora
