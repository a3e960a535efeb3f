/*
 * Folds a newest-first list of audit events into display rows, joining neighbouring price changes
 * or failed PINs into bursts. groupRows walks the list once with one open run: runSortOf tells
 * whether an event can group, continuesRun whether it fits the open run, and closing the run turns
 * it into a row. failAlerts sends a filtered list through the same walk.
 */
#include "domain/audit/audit_row.h"

#include <cstdlib>

namespace velora {

namespace {

enum class AuditRunSort { none, price, fail };

AuditRunSort runSortOf(const AuditEvent& event) {
    if (std::holds_alternative<PriceEvent>(event))
        return AuditRunSort::price;
    if (audit_event::isFailedPin(event))
        return AuditRunSort::fail;
    return AuditRunSort::none;
}

constexpr qint64 kPriceRunGapMs = 1200 * 1000;
constexpr qint64 kFailRunGapMs = 600 * 1000;

// Whether `next` (older) continues the run whose oldest event so far is
// `last`, both of `sort`.
bool continuesRun(const AuditEvent& last, const AuditEvent& next, AuditRunSort sort) {
    const AuditEventBase& a = audit_event::base(last);
    const AuditEventBase& b = audit_event::base(next);
    if (a.day() != b.day() || a.terminalId != b.terminalId)
        return false;
    if (sort == AuditRunSort::price && a.actorId != b.actorId)
        return false;
    // Measured to the nearest member, not to the start of the run: failures at 10:20, 10:12 and
    // 10:04 form one run although its ends are 16 minutes apart. The absolute value makes the
    // direction of the step irrelevant.
    const qint64 gap = std::llabs(a.at.msecsTo(b.at));
    return gap <= (sort == AuditRunSort::price ? kPriceRunGapMs : kFailRunGapMs);
}

// Copies the events out of a run. std::get throws std::bad_variant_access when an event holds
// another type, so Event has to match the sort of the run.
template <class Event>
std::vector<Event> runMembers(const std::vector<const AuditEvent*>& run) {
    std::vector<Event> members;
    members.reserve(run.size());
    for (const AuditEvent* e : run)
        members.push_back(std::get<Event>(*e));
    return members;
}

}  // namespace

int PriceBurst::rises() const {
    int count = 0;
    for (const PriceEvent& e : events) {
        // From no price to 500 is a rise (500 > 0); from 500 to no price is not.
        if (e.newPriceIqd.value_or(0) > e.oldPriceIqd.value_or(0))
            ++count;
    }
    return count;
}

namespace audit_row {
QString day(const AuditRow& row) {
    return std::visit([](const auto& r) { return r.day(); }, row);
}
}  // namespace audit_row

std::vector<AuditRow> groupRows(const std::vector<AuditEvent>& events) {
    std::vector<AuditRow> rows;
    // Points into the caller's `events`, which must stay unchanged during the walk; the rows
    // receive copies.
    std::vector<const AuditEvent*> run;
    AuditRunSort runSort = AuditRunSort::none;

    // Emits the open run as a row and resets it. An empty run adds nothing, so calling it twice in
    // a row is harmless.
    const auto close = [&] {
        if (run.size() == 1) {
            rows.emplace_back(SingleRow{*run.front()});
        } else if (run.size() > 1) {
            if (runSort == AuditRunSort::price)
                rows.emplace_back(PriceBurst{runMembers<PriceEvent>(run)});
            else
                rows.emplace_back(FailBurst{runMembers<LoginEvent>(run)});
        }
        run.clear();
        runSort = AuditRunSort::none;
    };

    for (const AuditEvent& event : events) {
        const AuditRunSort sort = runSortOf(event);
        if (sort == AuditRunSort::none) {
            close();
            rows.emplace_back(SingleRow{event});
            continue;
        }
        // The test for an empty run comes first because run.back() needs a member.
        if (run.empty() || sort != runSort || !continuesRun(*run.back(), event, sort)) {
            close();
            runSort = sort;
        }
        run.push_back(&event);
    }
    // No later event closes the last run, so without this call it would be lost.
    close();
    return rows;
}

std::vector<FailBurst> failAlerts(const std::vector<AuditEvent>& events) {
    std::vector<AuditEvent> failed;
    for (const AuditEvent& event : events) {
        if (audit_event::isFailedPin(event))
            failed.push_back(event);
    }
    std::vector<FailBurst> alerts;
    for (AuditRow& row : groupRows(failed)) {
        // groupRows makes a FailBurst from two failures already; such a pair is passed over here.
        if (auto* burst = std::get_if<FailBurst>(&row); burst && burst->events.size() >= 3)
            alerts.push_back(std::move(*burst));
    }
    return alerts;
}

}  // namespace velora
