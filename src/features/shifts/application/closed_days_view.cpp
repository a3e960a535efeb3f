/*
 * Turns the recent closures into what the closed-days modal shows. The holder rebuilds its whole
 * view from the provider, once when made and again on each notification, and passes the days
 * through `rowOf` in the order they arrive. Until the provider holds a value or an error, the view
 * keeps its default loading stage. Picking a day leaves this view as it is and hands the date on
 * through `viewedReportDateProvider`.
 */
#include "features/shifts/application/closed_days_view.h"

#include "core/providers/provider_container.h"
#include "data/shifts/day_close_providers.h"
#include "domain/common/iqd.h"
#include "features/shifts/application/viewed_report_date.h"

namespace velora {

namespace closed_days_view {

ClosedDayRow rowOf(const ClosedDaySummary& day) {
    ClosedDayRow row;
    row.date = day.businessDate;
    row.net = QStringLiteral("صافي ") + Iqd::format(day.netIqd);
    if (day.forced) {
        row.status = QStringLiteral("قسري");
        row.tone = Tone::warn;
    } else if (day.drawerCounted && day.varianceIqd < 0) {
        // The absolute value of the lowest amount does not fit: show it as the
        // plain text of the stored figure without its sign.
        const std::int64_t v = day.varianceIqd;
        // A variance of -5000 reads as a shortage of 5000, since the word already gives the
        // direction.
        row.status =
            QStringLiteral("عجز ") + (v == INT64_MIN ? QString::number(v).mid(1) : Iqd::format(-v));
        row.tone = Tone::danger;
    } else if (day.drawerCounted && day.varianceIqd > 0) {
        row.status = QStringLiteral("زيادة ") + Iqd::format(day.varianceIqd);
        row.tone = Tone::danger;
    } else if (day.drawerCounted) {
        row.status = QStringLiteral("مطابق");
        row.tone = Tone::ok;
    } else {
        row.status = QStringLiteral("دون عدّ");
        row.tone = Tone::muted;
    }
    return row;
}

}  // namespace closed_days_view

ClosedDaysViewHolder::ClosedDaysViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<ClosedDaysView>(ClosedDaysView{}, parent), m_container(container) {
    container.listen(recentClosuresProvider, this, [this](const auto&) { refresh(); });
    refresh();
}

void ClosedDaysViewHolder::refresh() {
    const auto value = m_container.read(recentClosuresProvider);
    ClosedDaysView v;
    // The error is tested first, so a value held beside it is not shown and the rows stay empty.
    if (value.hasError()) {
        v.stage = ClosedDaysView::Stage::error;
    } else if (const auto* days = value.valueOrNull()) {
        v.stage = days->isEmpty() ? ClosedDaysView::Stage::empty : ClosedDaysView::Stage::rows;
        for (const ClosedDaySummary& day : *days)
            v.rows.append(closed_days_view::rowOf(day));
    }
    setState(std::move(v));
}

void ClosedDaysViewHolder::pick(const QString& date) {
    m_container.read(viewedReportDateProvider).show(date);
}

}  // namespace velora
