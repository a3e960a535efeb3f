/*
 * Turns waste records, the posting gate and the user's rights into the view of the damaged goods
 * page, and runs that page's actions. The functions in damaged_view and waste_report are pure
 * calculations on their arguments, apart from the two that edit an Entry. The holder listens to
 * its providers, and each change or new filter goes through refresh, which reads the sources again
 * and rebuilds the whole view. The actions are coroutines that wait for a dialog and then write or
 * show a message; m_inModal keeps a second dialog from opening meanwhile, and the holder may be
 * destroyed during any wait.
 */
#include "features/inventory/application/damaged_page_view.h"

#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "data/inventory/inventory_scan_providers.h"
#include "data/inventory/waste_providers.h"
#include "domain/common/checked_amount.h"
#include "domain/common/iqd.h"
#include "domain/common/matches_search.h"
#include "domain/inventory/waste_failure.h"
#include "domain/sale/batch_number.h"
#include "features/inventory/application/supplier_return_seam.h"

#include <QPointer>

#include <algorithm>
#include <limits>

namespace velora {

namespace damaged_view {

namespace {

// A sum that doesn't fit becomes the largest int64 value, so a total of losses stays at the top
// instead of wrapping to a negative amount.
std::int64_t lossSum(std::int64_t a, std::int64_t b) {
    return checked::add(a, b).value_or(std::numeric_limits<std::int64_t>::max());
}

// A row that can be reviewed leaves reviewedBy empty. Otherwise a pending row names its reporter
// and a decided one its reviewer, with a dash when the name is absent.
DamagedRowView damagedRow(const WasteRecord& r, const DamagedSources& sources) {
    DamagedRowView row;
    row.recordId = r.id;
    row.name = r.productName;
    row.detail = QStringLiteral("دفعة ") + displayBatchNumber(r.batchNumber);
    if (r.expiryDate)
        row.detail += QStringLiteral(" · ") + r.expiryDate->toString(QStringLiteral("MM/yyyy"));
    row.detail += QStringLiteral(" · ") + r.docNo;
    row.quantity = r.pack ? r.pack->formatShort(r.quantity) : Iqd::format(r.quantity);
    row.reason = r.reason;
    row.reasonLabel = waste_reason::label(r.reason);
    row.value = Iqd::format(valueOf(r));
    row.valueIsLoss = r.status == WasteStatus::approved;
    row.status = r.status;
    row.statusLabel = waste_status::label(r.status);
    // All three are needed: an open posting gate, the right to approve and a record still waiting
    // for its decision.
    row.canReview = sources.postingOpen && sources.canApprove && r.status == WasteStatus::pending;
    if (!row.canReview) {
        if (r.status == WasteStatus::pending) {
            row.reviewedBy =
                r.reporterName ? QStringLiteral("سجّله ") + *r.reporterName : QStringLiteral("—");
        } else {
            row.reviewedBy =
                r.reviewerName ? QStringLiteral("راجعه ") + *r.reviewerName : QStringLiteral("—");
            if (r.selfReviewed)
                row.reviewNotes.append(QStringLiteral("اعتمده مَن سجّله"));
            if (r.status == WasteStatus::rejected)
                row.reviewNotes.append(QStringLiteral("لم تتحرّك أي وحدة"));
        }
    }
    return row;
}

}  // namespace

// Quantity times unit cost, so 12 units at 250 are worth 3000. A product that doesn't fit becomes
// the largest int64 value, which lossSum then carries through the totals.
std::int64_t valueOf(const WasteRecord& record) {
    std::int64_t out = 0;
    if (__builtin_mul_overflow(record.quantity, record.unitCostIqd, &out))
        return std::numeric_limits<std::int64_t>::max();
    return out;
}

// A record must pass every filter that is set, and the kept records stay in their given order. A
// search of nothing but spaces is trimmed to an empty key and filters nothing out.
QList<WasteRecord> visible(const QList<WasteRecord>& records, const DamagedInput& input) {
    const QString key = input.search.trimmed().toLower();
    QList<WasteRecord> out;
    for (const WasteRecord& r : records) {
        if (input.status && r.status != *input.status)
            continue;
        if (input.reason && r.reason != *input.reason)
            continue;
        if (!key.isEmpty() &&
            !matchesSearch(key, {r.productName, displayBatchNumber(r.batchNumber), r.docNo}))
            continue;
        out.append(r);
    }
    return out;
}

// The pending and returnable counts don't exclude each other, and returnable counts a recall or
// cold chain record whatever its status. Only approved records add to the bars, so a reason with
// no approved record has no bar.
LossBreakdown breakdown(const QList<WasteRecord>& records) {
    LossBreakdown out;
    for (const WasteRecord& r : records) {
        if (r.status == WasteStatus::pending)
            ++out.pending;
        if (r.reason == WasteReason::recall || r.reason == WasteReason::coldChain)
            ++out.returnable;
        if (r.status != WasteStatus::approved)
            continue;
        auto it = std::find_if(out.bars.begin(), out.bars.end(),
                               [&](const LossBar& b) { return b.reason == r.reason; });
        if (it == out.bars.end()) {
            out.bars.append({r.reason, waste_reason::label(r.reason), 0, 0});
            // Appending may move the list's storage, so the iterator is taken afresh.
            it = out.bars.end() - 1;
        }
        it->total = lossSum(it->total, valueOf(r));
    }
    // Stable: equal totals keep the order of first occurrence.
    std::stable_sort(out.bars.begin(), out.bars.end(),
                     [](const LossBar& a, const LossBar& b) { return a.total > b.total; });
    // After the sort the first bar is the largest and sets the scale: totals of 4000 and 1000 give
    // shares of 1 and 0.25. The 1 avoids a division by zero when there are no bars or the totals
    // are all zero.
    const std::int64_t scale =
        out.bars.isEmpty() || out.bars.first().total <= 0 ? 1 : out.bars.first().total;
    for (LossBar& b : out.bars)
        b.share = std::clamp(static_cast<qreal>(b.total) / static_cast<qreal>(scale), 0.0, 1.0);
    return out;
}

// The figures are summed over all records, while the rows hold only those that pass the filters,
// so a search changes the list but not the figures.
DamagedView of(const DamagedSources& sources, const DamagedInput& input) {
    DamagedView v;
    v.reportEnabled = sources.postingOpen && sources.canReport;
    v.returnEnabled = sources.postingOpen;
    v.readOnly = !sources.canReport && !sources.canApprove;
    v.message = input.message;

    std::int64_t units = 0;
    std::int64_t loss = 0;
    std::int64_t pending = 0;
    for (const WasteRecord& r : sources.records) {
        // A rejected record counts only in the number of records, not in units, loss or pending.
        if (r.status == WasteStatus::approved) {
            units = lossSum(units, r.quantity);
            loss = lossSum(loss, valueOf(r));
        } else if (r.status == WasteStatus::pending) {
            ++pending;
        }
    }
    v.lossValue = loss;
    v.recordCount = sources.records.size();
    v.stats = {
        {QStringLiteral("عدد السجلات"), Iqd::format(v.recordCount), QString(), Tone::accent},
        {QStringLiteral("الوحدات التالفة"), Iqd::format(units), QString(), Tone::plain},
        {QStringLiteral("قيمة الخسارة"), Iqd::format(loss), QStringLiteral("د.ع"),
         loss >= 1 ? Tone::warn : Tone::plain},
        {QStringLiteral("بانتظار الموافقة"), Iqd::format(pending), QString(),
         pending > 0 ? Tone::warn : Tone::plain},
    };

    for (const WasteRecord& r : visible(sources.records, input))
        v.rows.append(damagedRow(r, sources));
    if (v.rows.isEmpty()) {
        // Tells an empty source list from one whose records were all filtered out, since only the
        // latter is helped by changing the filters.
        v.empty = sources.records.isEmpty()
                      ? DamagedEmpty{QStringLiteral("لا سجلات تالف"),
                                     QStringLiteral("سجّل الدفعات المكسورة أو المنتهية لتخرج من "
                                                    "الرصيد بعد اعتمادها")}
                      : DamagedEmpty{QStringLiteral("لا سجلات مطابقة"),
                                     QStringLiteral("جرّب تعديل البحث أو إزالة الفلاتر")};
    }
    return v;
}

}  // namespace damaged_view

namespace waste_report {

// Text that isn't a whole number, or doesn't fit, counts as 0: "12" gives 12, while "1.5" and an
// empty text give 0. A negative number passes through and is turned down by valid.
std::int64_t qtyValue(const QString& text) {
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

// How many pieces one unit of the entry's level holds; 1 when nothing is chosen or the candidate
// has no pack.
std::int64_t factor(const Entry& entry) {
    return entry.chosen && entry.chosen->pack ? entry.chosen->pack->factor(entry.level) : 1;
}

// The typed quantity in pieces: 3 at a factor of 10 gives 30. On overflow the largest value is
// returned, so that valid finds it above the stock.
std::int64_t pieces(const Entry& entry) {
    std::int64_t out = 0;
    if (__builtin_mul_overflow(qtyValue(entry.quantityText), factor(entry), &out))
        return std::numeric_limits<std::int64_t>::max();
    return out;
}

// The quantity must be at least one piece and at most the stock. With 25 on hand and a factor of
// 10, "2" is valid (20) and "3" is not (30).
bool valid(const Entry& entry) {
    if (!entry.chosen)
        return false;
    const std::int64_t n = pieces(entry);
    return n > 0 && n <= entry.chosen->onHand;
}

// An empty field isn't marked as wrong, although valid turns it down too.
bool quantityInvalid(const Entry& entry) {
    return !entry.quantityText.isEmpty() && !valid(entry);
}

bool opensAStrip(const Entry& entry) {
    if (!entry.chosen || !entry.chosen->pack || entry.level != PackLevel::piece)
        return false;
    const std::int64_t perStrip = entry.chosen->pack->factor(PackLevel::strip);
    // The remainder is the stock outside full strips. With 25 on hand and 10 to a strip, 5 are
    // loose: taking 5 opens no strip, taking 6 does.
    return entry.chosen->onHand % perStrip < pieces(entry);
}

// Fills in the whole stock as the quantity. Without a pack the level has no effect on the amount,
// since factor then gives 1.
void choose(Entry& entry, const WasteCandidate& candidate) {
    entry.chosen = candidate;
    if (!candidate.pack) {
        entry.level = PackLevel::strip;
        entry.quantityText = QString::number(candidate.onHand);
        return;
    }
    const std::int64_t perStrip = candidate.pack->factor(PackLevel::strip);
    // Strips are used only when they express the stock exactly: at 10 to a strip, 30 on hand
    // becomes 3 strips, while 25 falls back to pieces, as 2 strips would leave out 5.
    entry.level = candidate.onHand % perStrip != 0 ? PackLevel::piece : PackLevel::strip;
    entry.quantityText = QString::number(candidate.onHand / candidate.pack->factor(entry.level));
}

// Keeps the amount while changing the unit, rounding down: 25 pieces become 2 strips of 10. An
// amount below one unit becomes 1, so 7 pieces turn into 1 strip, which can be more than the stock
// and is then left for valid to catch.
void switchTo(Entry& entry, PackLevel level) {
    if (!entry.chosen || !entry.chosen->pack)
        return;
    // Must come before the level changes, because pieces multiplies by the factor of the current
    // level.
    const std::int64_t held = pieces(entry);
    entry.level = level;
    const std::int64_t next = held / entry.chosen->pack->factor(level);
    entry.quantityText = QString::number(next <= 0 ? 1 : next);
}

// Offers only the levels of which at least one full unit is in stock: with 25 on hand and factors
// of 1, 10 and 100, the last is left out. Without a pack the list is empty.
QList<PackLevel> levelsFor(const WasteCandidate& candidate) {
    QList<PackLevel> out;
    if (!candidate.pack)
        return out;
    for (PackLevel level : candidate.pack->levels()) {
        if (candidate.pack->factor(level) <= candidate.onHand)
            out.append(level);
    }
    return out;
}

std::optional<WasteCandidate> landing(const QList<WasteCandidate>& candidates,
                                      const QString& batchCode) {
    std::optional<WasteCandidate> found;
    for (const WasteCandidate& c : candidates) {
        if (c.batchNumber != batchCode)
            continue;
        // A second candidate with the same batch number makes the code ambiguous, so none is
        // picked.
        if (found)
            return std::nullopt;
        found = c;
    }
    return found;
}

}  // namespace waste_report

DamagedPageViewHolder::DamagedPageViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder(DamagedView{}, parent), m_container(container) {
    // The listeners ignore the value they are given, because refresh reads all sources again and
    // so builds each view from one common reading.
    m_records = container.listen(wasteRecordsProvider, [this](const auto&) { refresh(); });
    m_gate = container.listen(postingGateProvider, [this](const auto&) { refresh(); });
    m_report =
        container.listen(canProvider(Permission::reportWaste), [this](const auto&) { refresh(); });
    m_approve =
        container.listen(canProvider(Permission::approveWaste), [this](const auto&) { refresh(); });
    // Changes only: an earlier scan is not replayed to a page opened later.
    m_scans = container.listen(inventoryScanProvider, [this](InventoryScan& scans) {
        if (const auto& event = scans.state())
            onScan(*event);
    });
    refresh();
}

DamagedSources DamagedPageViewHolder::read() const {
    DamagedSources s;
    const auto records = m_container.read(wasteRecordsProvider);
    // Without a value the record list stays empty.
    if (const auto* list = records.valueOrNull())
        s.records = *list;
    s.postingOpen = std::holds_alternative<PostingContext>(m_container.read(postingGateProvider));
    s.canReport = m_container.read(canProvider(Permission::reportWaste));
    s.canApprove = m_container.read(canProvider(Permission::approveWaste));
    return s;
}

void DamagedPageViewHolder::refresh() {
    // The sources are kept because record looks ids up in them. Replacing them makes pointers that
    // record returned earlier invalid.
    m_sources = read();
    setState(damaged_view::of(m_sources, m_input));
}

// The message is part of the input, so it survives later refreshes until another call replaces or
// clears it.
void DamagedPageViewHolder::setMessage(std::optional<QString> message) {
    m_input.message = std::move(message);
    refresh();
}

void DamagedPageViewHolder::setSearch(const QString& text) {
    if (text == m_input.search)
        return;
    m_input.search = text;
    refresh();
}

void DamagedPageViewHolder::setStatus(std::optional<WasteStatus> status) {
    m_input.status = status;
    refresh();
}

void DamagedPageViewHolder::setReason(std::optional<WasteReason> reason) {
    m_input.reason = reason;
    refresh();
}

void DamagedPageViewHolder::hideMessage() {
    setMessage(std::nullopt);
}

// The pointer leads into m_sources and holds only until the next refresh; copy the record before
// any wait. An unknown id gives null.
const WasteRecord* DamagedPageViewHolder::record(const QString& id) const {
    for (const WasteRecord& r : m_sources.records) {
        if (r.id == id)
            return &r;
    }
    return nullptr;
}

namespace {

// Sets the page's in-dialog flag for as long as it lives, also when the
// dialog fails.
class DamagedInModal {
public:
    DamagedInModal(QPointer<DamagedPageViewHolder> holder, bool& flag)
        : m_holder(holder), m_flag(flag) {
        m_flag = true;
    }
    ~DamagedInModal() {
        // The flag is a member of the holder, so once the holder is gone the reference dangles and
        // must not be written.
        if (m_holder)
            m_flag = false;
    }

private:
    QPointer<DamagedPageViewHolder> m_holder;
    bool& m_flag;
};

}  // namespace

// Does nothing when posting is closed, no report dialog is set or a dialog is already open. A
// cancelled dialog leaves the message as it was; a finished write clears it, and a WasteFailure
// shows its own text. Other exceptions go on to the awaiting caller.
QCoro::Task<> DamagedPageViewHolder::report(std::optional<WasteScan> scan) {
    const PostingGate gate = m_container.read(postingGateProvider);
    const auto* posting = std::get_if<PostingContext>(&gate);
    if (!posting || !m_dialogs.report || m_inModal)
        co_return;
    const PostingContext context = *posting;
    QPointer<DamagedPageViewHolder> self(this);
    std::optional<WasteDraft> draft;
    {
        // The inner block ends the flag as soon as the dialog closes or throws, so it is already
        // off during the write below.
        DamagedInModal flag(self, m_inModal);
        auto opened = m_dialogs.report(std::move(scan));
        draft = co_await std::move(opened);
    }
    // Checked before m_container is used again, as the holder may have been destroyed while the
    // dialog was open.
    if (!self || !draft)
        co_return;
    auto repository = m_container.read(wasteRepositoryProvider);
    try {
        auto written = repository->report(draft->batchId, context, draft->note, draft->quantity,
                                          draft->reason);
        co_await std::move(written);
    } catch (const WasteFailure& failure) {
        if (self)
            setMessage(failure.message());
        co_return;
    }
    if (self)
        setMessage(std::nullopt);
}

// Follows the same course as report, for a record that must be in the current sources. The id is
// taken by value so that it lives in the coroutine across the waits.
QCoro::Task<> DamagedPageViewHolder::review(QString recordId) {
    const PostingGate gate = m_container.read(postingGateProvider);
    const auto* posting = std::get_if<PostingContext>(&gate);
    const WasteRecord* found = record(recordId);
    if (!posting || !found || !m_dialogs.review || m_inModal)
        co_return;
    const PostingContext context = *posting;
    // A copy, because a refresh while the dialog is open replaces the list that found points into.
    const WasteRecord target = *found;
    QPointer<DamagedPageViewHolder> self(this);
    std::optional<WasteDecision> decision;
    {
        DamagedInModal flag(self, m_inModal);
        auto opened = m_dialogs.review(target);
        decision = co_await std::move(opened);
    }
    if (!self || !decision)
        co_return;
    auto repository = m_container.read(wasteRepositoryProvider);
    try {
        if (decision->approve) {
            auto written =
                repository->approve(context, decision->note, target.id, decision->approverId);
            co_await std::move(written);
        } else {
            // An absent note is passed to reject as an empty string, while approve takes the
            // optional as it is.
            auto written = repository->reject(decision->note.value_or(QString()), target.id,
                                              decision->approverId);
            co_await std::move(written);
        }
    } catch (const WasteFailure& failure) {
        if (self)
            setMessage(failure.message());
        co_return;
    }
    if (self)
        setMessage(std::nullopt);
}

// Has no catch of its own: failures are shown only when the outcome carries them, and an exception
// goes on to the awaiting caller.
QCoro::Task<> DamagedPageViewHolder::returnToSupplier(QObject* context) {
    const PostingGate gate = m_container.read(postingGateProvider);
    const auto* posting = std::get_if<PostingContext>(&gate);
    if (!posting || m_inModal)
        co_return;
    QPointer<DamagedPageViewHolder> self(this);
    supplier_return_seam::Outcome outcome;
    {
        DamagedInModal flag(self, m_inModal);
        auto run =
            supplier_return_seam::run(context, m_container, {*posting, /*expiringOnly=*/false});
        outcome = co_await std::move(run);
    }
    if (!self)
        co_return;
    // An error takes precedence over a message, and an outcome with neither leaves the shown
    // message alone.
    if (outcome.error)
        setMessage(outcome.error);
    else if (outcome.message)
        setMessage(outcome.message);
}

// Ignores a scan without a query, and any scan while a dialog is open. The gate is tested before
// the right, so a user who lacks both sees the message about closed posting.
void DamagedPageViewHolder::onScan(const InventoryScanEvent& event) {
    if (event.query.isEmpty() || m_inModal)
        return;
    if (!std::holds_alternative<PostingContext>(m_container.read(postingGateProvider))) {
        setMessage(damaged_view::kClosedScan);
        return;
    }
    if (!m_container.read(canProvider(Permission::reportWaste))) {
        setMessage(damaged_view::kNoRightScan);
        return;
    }
    // The scan's texts go into a WasteScan of its own, so the coroutine doesn't depend on the
    // event after this call returns.
    runUnawaited(report(WasteScan{event.query, event.batchCode}));
}

}  // namespace velora
