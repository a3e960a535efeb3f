#pragma once

#include "core/providers/state_holder.h"
#include "data/shifts/day_status.h"
#include "kit/theme/tone.h"

#include <QList>
#include <QString>

namespace velora {

class ProviderContainer;

struct ClosedDayRow {
    QString date;
    // "صافي " and the net.
    QString net;
    QString status;
    Tone tone = Tone::muted;

    friend bool operator==(const ClosedDayRow&, const ClosedDayRow&) = default;
};

// What the closed-days modal shows.
struct ClosedDaysView {
    enum class Stage { loading, error, empty, rows };
    Stage stage = Stage::loading;
    QList<ClosedDayRow> rows;

    friend bool operator==(const ClosedDaysView&, const ClosedDaysView&) = default;
};

namespace closed_days_view {

// A closed day's row: a forced day reads "قسري" before any count; a counted
// one its shortage, excess or "مطابق"; otherwise "دون عدّ".
ClosedDayRow rowOf(const ClosedDaySummary& day);

}  // namespace closed_days_view

// The modal's state over the recent closures; `pick` shows a day's report on
// the day-close page.
class ClosedDaysViewHolder : public StateHolder<ClosedDaysView> {
    Q_OBJECT
public:
    explicit ClosedDaysViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    void pick(const QString& date);

private:
    void refresh();

    ProviderContainer& m_container;
};

}  // namespace velora
