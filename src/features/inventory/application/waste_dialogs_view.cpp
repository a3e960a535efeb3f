/*
 * Holds the state behind two waste dialogs, one that reports waste and one that reviews a report.
 * In the first, the search text decides which candidate list is followed, a scan replaces that
 * text and leaves a batch code to be matched once the list has loaded, and the finished entry
 * comes out as a draft. In the second, the approvers are handed to a second-person host, whose
 * outcome becomes the waste decision. Both follow providers through subscriptions and announce
 * changes by signal.
 */
#include "features/inventory/application/waste_dialogs_view.h"

#include "core/session/permission_providers.h"
#include "core/utils/async.h"
#include "data/inventory/inventory_scan_providers.h"
#include "data/inventory/waste_providers.h"
#include "data/session/auth_repository.h"
#include "data/session/auth_repository_providers.h"

#include <QMetaObject>
#include <QPointer>

namespace velora {

// A scan given at opening takes the same path as one that arrives later through the scan provider.
WasteReportHolder::WasteReportHolder(ProviderContainer& container, std::optional<WasteScan> scan,
                                     QObject* parent)
    : QObject(parent), m_container(container) {
    watchCandidates();
    m_scans = container.listen(inventoryScanProvider, [this](InventoryScan& scans) {
        if (const auto& event = scans.state())
            applyScan({event->query, event->batchCode});
    });
    if (scan)
        applyScan(*scan);
}

// The provider is keyed by the trimmed search, so this must run again after each change of
// m_search; otherwise the holder would keep listening to the old search while `candidates` reads
// the new one.
void WasteReportHolder::watchCandidates() {
    m_candidates =
        m_container.listen(wasteCandidatesProvider(m_search.trimmed()), [this](const auto&) {
            if (m_pendingCode)
                landLot();
            emit changed();
        });
}

// An error is tested first, so a failed search gives an empty list whatever else its value holds.
QList<WasteCandidate> WasteReportHolder::candidates() const {
    const auto value = m_container.read(wasteCandidatesProvider(m_search.trimmed()));
    const auto* list = value.hasError() ? nullptr : value.valueOrNull();
    return list ? list->mid(0, kShown) : QList<WasteCandidate>{};
}

QString WasteReportHolder::emptyText() const {
    return m_search.trimmed().isEmpty() ? QStringLiteral("اكتب للبحث في الدفعات المتوفرة.")
                                        : QStringLiteral("لا توجد دفعات مطابقة برصيد متاح.");
}

void WasteReportHolder::setSearch(const QString& text) {
    if (text == m_search)
        return;
    m_search = text;
    watchCandidates();
    emit changed();
}

void WasteReportHolder::setQuantity(const QString& text) {
    if (text == m_entry.quantityText)
        return;
    m_entry.quantityText = text;
    emit changed();
}

void WasteReportHolder::setReason(WasteReason reason) {
    m_entry.reason = reason;
    emit changed();
}

void WasteReportHolder::choose(const WasteCandidate& candidate) {
    waste_report::choose(m_entry, candidate);
    emit changed();
}

// Drops only the batch; the quantity text and the reason stay as entered.
void WasteReportHolder::unchoose() {
    m_entry.chosen.reset();
    emit changed();
}

void WasteReportHolder::switchTo(PackLevel level) {
    waste_report::switchTo(m_entry, level);
    emit changed();
}

// The pending code is stored before the new list is followed, so a notification for that list
// already finds it.
void WasteReportHolder::applyScan(const WasteScan& scan) {
    m_search = scan.query;
    m_entry.chosen.reset();
    m_pendingCode = scan.batchCode;
    watchCandidates();
    emit searchReplaced();
    emit changed();
    QPointer<WasteReportHolder> self(this);
    // Covers a list that is already loaded, for which no further change may come. The call is
    // queued, so it runs after the signals above; if the listener has landed the code by then, it
    // finds nothing pending and returns.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->landLot();
        },
        Qt::QueuedConnection);
}

// Matches the pending code against the whole list, not just the eight shown, so a scanned batch
// further down is still found.
void WasteReportHolder::landLot() {
    if (!m_pendingCode)
        return;
    const auto value = m_container.read(wasteCandidatesProvider(m_search.trimmed()));
    const auto* list = value.valueOrNull();
    // Still loading or failed: the candidates' listener comes back here.
    if (value.hasError() || !list || value.isLoading())
        return;
    const QString code = *m_pendingCode;
    // Cleared before the match is tried, so each code gets one attempt. If nothing matches, no
    // batch is chosen, and a later update of the list does not override what the user picks.
    m_pendingCode.reset();
    if (const auto found = waste_report::landing(*list, code))
        waste_report::choose(m_entry, *found);
    emit changed();
}

// The dereference of the chosen batch relies on `valid` having turned away an entry without one.
// The draft carries the quantity as pieces, not as the typed text.
std::optional<WasteDraft> WasteReportHolder::draft() const {
    if (!waste_report::valid(m_entry))
        return std::nullopt;
    return WasteDraft{m_entry.chosen->batchId, waste_report::pieces(m_entry), m_entry.reason,
                      m_note};
}

// The host is a child of this holder and goes with it. Approvers are read once at the end, since
// the listener is there for later changes.
WasteReviewHolder::WasteReviewHolder(ProviderContainer& container, WasteRecord record,
                                     QObject* parent)
    : QObject(parent), m_container(container), m_record(std::move(record)) {
    auto auth = container.read(authRepositoryProvider);
    // The reporter is left out by profile id: a reporter whose name is not
    // here is still left out, and a colleague of the same name is not.
    m_host = new SecondPersonHost(
        m_record.reporterId,
        [auth](QString pin, QString profileId) { return auth->verifyPin(pin, profileId); }, this);
    connect(m_host, &SecondPersonHost::changed, this, &WasteReviewHolder::changed);
    m_approvers = container.listen(approversProvider(Permission::approveWaste),
                                   [this](const auto&) { readApprovers(); });
    readApprovers();
}

QList<ApproverProfile> WasteReviewHolder::pickable(QList<ApproverProfile> profiles) {
    for (ApproverProfile& p : profiles)
        p.hasPin = true;
    return profiles;
}

// While the approvers load, or when there is no value, the host is given an empty list.
void WasteReviewHolder::readApprovers() {
    const auto value = m_container.read(approversProvider(Permission::approveWaste));
    const auto* list = value.valueOrNull();
    m_host->setProfiles(pickable(list ? *list : QList<ApproverProfile>{}));
}

// The dialog can close during the PIN check, so a holder that has gone gives the same empty result
// as a PIN that did not hold.
QCoro::Task<std::optional<WasteDecision>> WasteReviewHolder::decide(bool approve) {
    QPointer<WasteReviewHolder> self(this);
    auto decided = m_host->decide(approve);
    const auto decision = co_await std::move(decided);
    if (!self || !decision)
        co_return std::nullopt;
    co_return WasteDecision{decision->approved, decision->approverId, decision->note};
}

void WasteReviewHolder::decideNow(bool approve) {
    QPointer<WasteReviewHolder> self(this);
    // The pointer and the flag are parameters, not captures: a coroutine copies its parameters
    // into its own frame, while captures would die with this lambda when decideNow returns.
    auto run = [](QPointer<WasteReviewHolder> self, bool approve) -> QCoro::Task<> {
        if (!self)
            co_return;
        auto decided = self->decide(approve);
        const auto decision = co_await std::move(decided);
        if (self && decision)
            emit self->decided(*decision);
    };
    runUnawaited(run(self, approve));
}

}  // namespace velora
