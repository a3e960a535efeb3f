#pragma once

#include <QDate>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "kit/controls/button.h"

namespace velora {

class Clock;
class OverlayRoute;

// The full month names, January first, and the short ones of the pickers'
// month cells.
const QStringList& monthNames();
const QStringList& shortMonthNames();

struct DatePickerOptions {
    // Where "today" comes from (the device clock when null). The pickers read
    // the calendar day, not the business date.
    const Clock* clock = nullptr;
};

// The rectangle `widget` covers, in global coordinates.
QRect anchorRectOf(const QWidget* widget);

// A calendar popup for one day, next to `anchor` (global coordinates):
// resolves to the chosen day, or none when closed without a choice.
OverlayRoute* showPosDayPicker(QWidget* context, QRect anchor, std::optional<QDate> initial,
                               std::function<void(std::optional<QDate>)> onResult,
                               DatePickerOptions options = {});
QCoro::Task<std::optional<QDate>> showPosDayPicker(QWidget* context, QRect anchor,
                                                   std::optional<QDate> initial,
                                                   DatePickerOptions options = {});

// A popup for one month: resolves to the first day of the chosen month, or
// none.
OverlayRoute* showPosMonthPicker(QWidget* context, QRect anchor, std::optional<QDate> initial,
                                 std::function<void(std::optional<QDate>)> onResult,
                                 DatePickerOptions options = {});
QCoro::Task<std::optional<QDate>> showPosMonthPicker(QWidget* context, QRect anchor,
                                                     std::optional<QDate> initial,
                                                     DatePickerOptions options = {});

// The calendar button at the end of a date field: opens nothing itself, but
// hands its own rectangle on screen to its owner, which opens a picker there.
// The kit's Button under its own style (`style`, or `compactStyle` for the
// smaller boxes of a purchase line): its icon alone, muted, on the pale brand
// tint and in the brand under the pointer; 30 wide and as tall as its field.
// Its colours turn as soon as the pointer comes or goes, and it draws its own
// hairline on the start side.
class PosCalendarButton : public Button {
    Q_OBJECT
public:
    explicit PosCalendarButton(std::function<void(QRect)> onPick,
                               const ButtonStyle& style = PosCalendarButton::style(),
                               QWidget* parent = nullptr);
    // The icon at 15, and at 14.
    static const ButtonStyle& style();
    static const ButtonStyle& compactStyle();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintButton(QPainter& painter, const Look& look) override;
};

// The rules of the pickers, apart from their widgets.
namespace date_picker {

inline constexpr int kDayWidth = 316;
inline constexpr int kDayHeight = 386;
inline constexpr int kMonthWidth = 300;
inline constexpr int kMonthHeight = 340;
// The popups open and close over this long each way.
inline constexpr int kTransitionMs = 150;

struct Placement {
    QRect rect;  // left, top, used width, route height
    bool below = true;
};
// Where a popup of `width` x `height` opens in a space of `screen` for an
// anchor (both in the same coordinates).
Placement place(QSize screen, QRect anchor, int width, int height);

// Blank cells before day 1 in the Sunday-first grid (Sunday 0 … Saturday 6).
int leadingBlanks(QDate firstOfMonth);
// The first of the month `months` away from `view`'s month.
QDate shiftMonth(QDate view, int months);
// The calendar day before `today` (a calendar step, never 24 hours back).
QDate yesterday(QDate today);
// The month picker's year on first use, and its strip.
int initialYear(std::optional<QDate> initial, QDate today);
// The strip's first year after going to `year`: unchanged inside the eight
// years, else the strip starts at `year`.
int stripBaseAfter(int base, int year);
// How many leading months of `year` are dimmed.
int dimmedMonths(int year, QDate today);
// The first of the month `months` after today's month.
QDate plusMonths(QDate today, int months);
// Two digits, zero-padded.
QString pad2(int n);

}  // namespace date_picker

}  // namespace velora
