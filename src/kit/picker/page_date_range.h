#pragma once

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

#include "kit/controls/hover_button.h"

namespace velora {

class OverlayRoute;

// Dates here are ISO texts "YYYY-MM-DD", compared as text (their fixed width
// makes text order the date order); a range includes both ends.
struct DateRange {
    QString from;
    QString to;
    bool operator==(const DateRange&) const = default;
};

struct RangePreset {
    QString label;
    QString from;
    QString to;
    // False when the preset's start falls after its end (only when the
    // earliest day is today, for "أمس"): such a preset cannot be chosen.
    bool enabled = true;
};

// The date n days after `iso` (n may be negative), by calendar days.
QString addDays(const QString& iso, int n);
// The five presets counted from `today`, no start before `min`.
QList<RangePreset> rangePresets(const QString& min, const QString& today);
// The pill's text for a range.
QString rangeLabel(const std::optional<DateRange>& range, const QString& min, const QString& today);

namespace date_range {

QDate parse(const QString& iso);
QString iso(QDate date);
// "5 آذار": the day without a leading zero and the month's full name.
QString shortDate(const QString& iso);
// Whole days from a to b.
int diff(const QString& a, const QString& b);
// Blank cells before day 1 in the Saturday-first grid.
int leadingBlanks(const QString& firstOfMonth);
// "1 يوم", "7 أيام", "30 يوماً".
QString dayCount(int count);

// The pending choice of the range panel.
struct Selection {
    std::optional<QString> first;
    std::optional<QString> last;
    // A tap on day `d` (days after `today` are ignored).
    void pick(const QString& d, const QString& today);
    // What "تطبيق" reports.
    std::optional<DateRange> result() const;
    QString summary() const;
    QString hint() const;
};

}  // namespace date_range

// The date filter of a page's filter bar: a pill naming the chosen range that
// opens the range panel (under the pill on wide windows, as a bottom sheet on
// phones). Nothing reaches the page until "تطبيق"; the pill's clear mark
// resets the filter at once.
class PageDateRange : public HoverButton {
    Q_OBJECT
public:
    struct Data {
        std::optional<DateRange> range;
        // The earliest useful day and the reference day (the page's, never a
        // clock's).
        QString min;
        QString today;
        // Days the calendar marks with a dot.
        QSet<QString> days;
    };

    PageDateRange(Data data, std::function<void(std::optional<DateRange>)> onChanged,
                  QWidget* parent = nullptr);
    void setData(Data data);
    const Data& data() const { return m_data; }

    // The panel's route while open.
    OverlayRoute* panelRoute() const;

    QSize sizeHint() const override;

protected:
    void paintButton(QPainter& painter, const Look& look) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void open();
    void placeClear();

    Data m_data;
    std::function<void(std::optional<DateRange>)> m_onChanged;
    HoverButton* m_clear = nullptr;
    QPointer<OverlayRoute> m_route;
};

}  // namespace velora
