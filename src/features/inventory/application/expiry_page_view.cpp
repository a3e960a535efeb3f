/*
 * Turns the list of expiring batches into the texts, figures and tones of the expiry page and
 * keeps them current. The functions in expiry_view build a whole view from a snapshot of the
 * sources and the user's input; the holder's read() takes that snapshot and refresh() publishes
 * the result. Provider changes, filter edits, scans and the supplier return all end in refresh(),
 * so m_input has to be changed before it is called. The return is a coroutine, and the returning
 * flag in m_input holds off a second return and any scan until it ends.
 */
#include "features/inventory/application/expiry_page_view.h"

#include "core/session/session_providers.h"
#include "data/inventory/expiry_providers.h"
#include "data/inventory/inventory_scan_providers.h"
#include "domain/catalogue/form_catalogue.h"
#include "domain/common/checked_amount.h"
#include "domain/common/iqd.h"
#include "domain/sale/batch_number.h"
#include "features/inventory/application/supplier_return_seam.h"

#include <algorithm>
#include <limits>

namespace velora {

namespace expiry_view {

namespace {

// The order in which the band cards are laid out. It is separate from the enum's numeric values,
// which index the totals in of().
constexpr ExpiryBand kExpiryBands[] = {ExpiryBand::expired, ExpiryBand::soon, ExpiryBand::watch,
                                       ExpiryBand::ok};

// Pieces × cost, held at the largest figure rather than wrapping.
std::int64_t expiryValue(const ExpiringBatch& b) {
    std::int64_t out = 0;
    // The builtin returns true when the product does not fit; `out` then holds a wrapped figure
    // and is not used.
    if (__builtin_mul_overflow(b.onHand, b.unitCostIqd, &out))
        return std::numeric_limits<std::int64_t>::max();
    return out;
}

// When checked::add yields no sum the largest figure stands in, so long totals stay pinned at the
// top instead of failing the view.
std::int64_t expirySum(std::int64_t a, std::int64_t b) {
    return checked::add(a, b).value_or(std::numeric_limits<std::int64_t>::max());
}

// Drops the sign from the text instead of negating the number, because the smallest 64-bit value
// has no positive counterpart. The direction is told by daysUnit.
QString expiryMagnitude(std::int64_t days) {
    const QString text = Iqd::format(days);
    return text.startsWith(QLatin1Char('-')) ? text.mid(1) : text;
}

ExpiryRowView expiryRow(const ExpiringBatch& b) {
    ExpiryRowView r;
    r.batchId = b.batchId;
    r.name = b.productName;
    r.detail = dosage_form::catalogue().entryOf(b.dosageForm).label();
    // A warehouse can be absent or present but blank; both leave the detail without a dangling
    // separator.
    if (b.warehouseName && !b.warehouseName->isEmpty())
        r.detail += QStringLiteral(" · ") + *b.warehouseName;
    r.form = b.dosageForm;
    r.batch = displayBatchNumber(b.batchNumber);
    r.expiry = b.expiryDate.toString(QStringLiteral("yyyy-MM-dd"));
    r.days = expiryMagnitude(b.daysLeft);
    // Day 0 still counts as time left. With daysLeft at -3 the row reads 3 with the "passed" unit;
    // at 0 it reads 0 with the plain one.
    r.daysUnit = b.daysLeft < 0 ? QStringLiteral("يوم مضى") : QStringLiteral("يوم");
    r.bar = barOf(b.daysLeft);
    r.band = b.band();
    // Without a pack the count cannot be split into larger units, so the bare number of pieces is
    // shown.
    r.quantity = b.pack ? b.pack->formatShort(b.onHand) : Iqd::format(b.onHand);
    r.status = expiry_band::label(r.band, b.horizon);
    r.supplier =
        b.supplierName && !b.supplierName->isEmpty() ? *b.supplierName : QStringLiteral("—");
    return r;
}

}  // namespace

// The floor keeps a sliver of bar visible: 10 days give 0.027 and are raised to 0.03, 73 days give
// 0.2, and 400 days are cut to 1.
qreal barOf(std::int64_t daysLeft) {
    if (daysLeft <= 0)
        return 0.03;
    return std::clamp(static_cast<qreal>(daysLeft) / 365.0, 0.03, 1.0);
}

QList<ExpiringBatch> visible(const QList<ExpiringBatch>& batches, const ExpiryInput& input) {
    // The key is lowercased here and compared as is, so searchIndex() has to be lowercase for a
    // match. A blank search filters nothing.
    const QString key = input.search.trimmed().toLower();
    QList<ExpiringBatch> out;
    for (const ExpiringBatch& b : batches) {
        if (input.band && b.band() != *input.band)
            continue;
        if (!key.isEmpty() && !b.searchIndex().contains(key))
            continue;
        out.append(b);
    }
    return out;
}

ExpiryView of(const ExpirySources& sources, const ExpiryInput& input) {
    ExpiryView v;
    v.loading = sources.loading;
    v.returnEnabled = sources.postingOpen && sources.returnReady;
    v.returning = input.returning;
    v.note = input.note;

    std::int64_t atRisk = 0;
    std::int64_t soonUnits = 0;
    std::int64_t healthy = 0;
    // Indexed by the band's numeric value: the enumerators must stay within 0..3, and a fifth band
    // needs larger arrays.
    std::int64_t counts[4] = {0, 0, 0, 0};
    std::int64_t values[4] = {0, 0, 0, 0};
    // Walks the full source list, not visible(), so the stats and cards hold still while the user
    // searches or filters.
    for (const ExpiringBatch& b : sources.batches) {
        const ExpiryBand band = b.band();
        const int at = static_cast<int>(band);
        ++counts[at];
        values[at] = expirySum(values[at], expiryValue(b));
        if (band == ExpiryBand::expired || band == ExpiryBand::soon)
            atRisk = expirySum(atRisk, expiryValue(b));
        // Adds up pieces on hand, whereas the healthy figure below counts batches.
        if (band == ExpiryBand::soon)
            soonUnits = expirySum(soonUnits, b.onHand);
        if (band == ExpiryBand::ok)
            ++healthy;
    }
    v.stats = {
        {QStringLiteral("عدد الدفعات"), Iqd::format(sources.batches.size()), QString(),
         Tone::plain},
        {QStringLiteral("قيمة معرّضة للخسارة"), Iqd::format(atRisk), QStringLiteral("د.ع"),
         atRisk >= 1 ? Tone::warn : Tone::plain},
        {QStringLiteral("وحدات تنتهي خلال شهر"), Iqd::format(soonUnits), QString(), Tone::accent},
        {QStringLiteral("دفعات سليمة"), Iqd::format(healthy), QString(), Tone::ok},
    };

    // The first batch's horizon labels every card, which relies on the whole list sharing one.
    // With no batches 90 is used, since the cards are drawn even then.
    const std::int64_t horizon = sources.batches.isEmpty() ? 90 : sources.batches.first().horizon;
    for (const ExpiryBand band : kExpiryBands) {
        const int at = static_cast<int>(band);
        v.bands.append({band, expiry_band::label(band, horizon), Iqd::format(counts[at]),
                        Iqd::format(values[at]) + QStringLiteral(" د.ع"), input.band == band});
    }
    v.clearFilterChip = input.band.has_value();

    for (const ExpiringBatch& b : visible(sources.batches, input))
        v.rows.append(expiryRow(b));
    // Held back while loading, so an unfinished first load is not reported as empty. The text
    // depends on whether there is no stock at all or the filters hid it.
    if (!v.loading && v.rows.isEmpty()) {
        v.empty = ExpiryEmpty{QStringLiteral("لا توجد دفعات"),
                              sources.batches.isEmpty()
                                  ? QStringLiteral("لا توجد دفعات بكميات في هذا المخزن")
                                  : QStringLiteral("جرّب تعديل البحث أو إزالة الفلاتر")};
    }
    return v;
}

}  // namespace expiry_view

ExpiryPageViewHolder::ExpiryPageViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder(ExpiryView{}, parent), m_container(container) {
    // The listeners only rebuild the view; the refresh() at the end replaces the blank view given
    // to the base class.
    m_batches = container.listen(expiringBatchesProvider, [this](const auto&) { refresh(); });
    m_gate = container.listen(postingGateProvider, [this](const auto&) { refresh(); });
    // Changes only: an earlier scan is not replayed to a page opened later.
    m_scans = container.listen(inventoryScanProvider, [this](InventoryScan& scans) {
        if (const auto& event = scans.state())
            onScan(*event);
    });
    refresh();
}

ExpirySources ExpiryPageViewHolder::read() const {
    ExpirySources s;
    const auto batches = m_container.read(expiringBatchesProvider);
    if (const auto* list = batches.valueOrNull())
        s.batches = *list;
    // A reload that still carries a list is not shown as loading, so the rows stay on screen
    // meanwhile.
    s.loading = batches.isLoading() && !batches.valueOrNull();
    s.postingOpen = std::holds_alternative<PostingContext>(m_container.read(postingGateProvider));
    // Asked anew on each refresh and not listened to, so a dialog installed later shows up at the
    // next refresh.
    s.returnReady = supplier_return_seam::installed();
    return s;
}

void ExpiryPageViewHolder::refresh() {
    setState(expiry_view::of(read(), m_input));
}

void ExpiryPageViewHolder::setSearch(const QString& text) {
    if (text == m_input.search)
        return;
    m_input.search = text;
    refresh();
}

void ExpiryPageViewHolder::tapBand(ExpiryBand band) {
    if (m_input.band == band)
        m_input.band.reset();
    else
        m_input.band = band;
    refresh();
}

void ExpiryPageViewHolder::clearBand() {
    m_input.band.reset();
    refresh();
}

void ExpiryPageViewHolder::hideNote() {
    m_input.note.reset();
    refresh();
}

QCoro::Task<> ExpiryPageViewHolder::returnToSupplier(QObject* context) {
    // Kept as a local because `posting` points into it.
    const PostingGate gate = m_container.read(postingGateProvider);
    const auto* posting = std::get_if<PostingContext>(&gate);
    if (!posting || m_input.returning || !supplier_return_seam::installed())
        co_return;
    // The page may be destroyed while the dialog is open; the pointer then turns null, and members
    // must not be touched before it is checked.
    QPointer<ExpiryPageViewHolder> self(this);
    // Set before the first suspension, so a second call made meanwhile stops at the guard above.
    m_input.returning = true;
    refresh();
    supplier_return_seam::Outcome outcome;
    try {
        outcome = co_await supplier_return_seam::run(context, m_container,
                                                     {*posting, /*expiringOnly=*/true});
    } catch (...) {
        // The flag must be cleared on failure too, or the guard would refuse every later return.
        // The exception still reaches the awaiting caller.
        if (self) {
            m_input.returning = false;
            refresh();
        }
        throw;
    }
    if (!self)
        co_return;
    m_input.returning = false;
    // An outcome with neither text leaves the earlier note in place. With both, the message is
    // shown but marked as a failure.
    if (outcome.message || outcome.error) {
        m_input.note = outcome.message ? ExpiryNote{*outcome.message, outcome.error.has_value()}
                                       : ExpiryNote{*outcome.error, true};
    }
    refresh();
}

void ExpiryPageViewHolder::onScan(const InventoryScanEvent& event) {
    if (m_input.returning)
        return;
    // The band filter is dropped so that it cannot hide the scanned batch.
    m_input.band.reset();
    m_input.search = event.query;
    refresh();
}

}  // namespace velora
