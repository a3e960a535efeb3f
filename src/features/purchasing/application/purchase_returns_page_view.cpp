/*
 * Keeps the returns page's state: it turns the loaded returns, the posting gate and the receive
 * right into rows, totals and strips, and starts new returns. Provider changes, the search and the
 * strips end in refresh(), which builds the whole view anew from read() and m_input. The button
 * and a scan both lead to build(), which awaits the dialog run and puts its outcome into the
 * strips. dialogOpen is set for as long as that run lasts; startNew() and onScan() test it, so
 * that no second run starts beside it.
 */
#include "features/purchasing/application/purchase_returns_page_view.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "data/inventory/inventory_scan_providers.h"
#include "data/purchasing/purchase_return_providers.h"
#include "domain/common/iqd.h"
#include "domain/common/matches_search.h"
#include "domain/staff/permission.h"

namespace velora {

namespace purchase_returns_page_view {

QList<PurchaseReturnDoc> visible(const QList<PurchaseReturnDoc>& returns, const QString& search) {
    const QString query = search.trimmed().toLower();
    QList<PurchaseReturnDoc> out;
    for (const PurchaseReturnDoc& d : returns) {
        if (matchesSearch(query, {d.docNo, d.supplierName, d.parentDocNo, d.reason,
                                  d.supplierReturnNo.value_or(QString())}))
            out.append(d);
    }
    return out;
}

PurchaseReturnsPageView of(const PurchaseReturnsSources& sources, const PurchaseReturnsInput& in) {
    PurchaseReturnsPageView v;
    std::int64_t count = 0;
    std::int64_t units = 0;
    std::int64_t credit = 0;
    std::int64_t cash = 0;
    // The totals run over the loaded returns, not over the search's matches, so typing leaves them
    // as they are. With 10,000 on credit, 4,000 in cash and a voided 2,000, they show 2 documents,
    // 10,000 and 4,000.
    for (const PurchaseReturnDoc& d : sources.returns) {
        if (d.voided)
            continue;
        ++count;
        units += d.units;
        (d.settlement == PurchaseReturnSettlement::cash ? cash : credit) += d.total;
    }
    const QString iqd = QStringLiteral("د.ع");
    v.stats = {
        {QStringLiteral("عدد المستندات"), Iqd::format(count), {}, PosIcon::receipt, Tone::accent},
        {QStringLiteral("وحدات مُرجعة"), Iqd::format(units), {}, PosIcon::box, Tone::plain},
        {QStringLiteral("قُيّد على الحساب"), Iqd::format(credit), iqd, PosIcon::users, Tone::plain},
        {QStringLiteral("استُرد نقداً"), Iqd::format(cash), iqd, PosIcon::wallet, Tone::plain},
    };
    for (const PurchaseReturnDoc& d : visible(sources.returns, in.search)) {
        PurchaseReturnsRow r;
        r.id = d.id;
        r.docNo = d.docNo;
        r.voided = d.voided.has_value();
        r.parent = QStringLiteral("عن ") + d.parentDocNo + QStringLiteral(" · ") + d.businessDate;
        r.supplierNo = d.supplierReturnNo;
        // The prompt for a missing number needs the receive right, but not a gate that gives a
        // context.
        r.numberPrompt = !d.supplierReturnNo && !r.voided && sources.receiveStock;
        r.supplier = d.supplierName;
        r.items = Iqd::format(d.lines) + QStringLiteral(" دفعة · ") + Iqd::format(d.units) +
                  QStringLiteral(" وحدة");
        r.total = Iqd::format(d.total);
        r.settlement = purchase_return_settlement::label(d.settlement);
        r.cash = d.settlement == PurchaseReturnSettlement::cash;
        v.rows.append(r);
    }
    if (v.rows.isEmpty()) {
        v.empty = sources.returns.isEmpty()
                      ? PurchaseReturnsEmpty{QStringLiteral("لا إرجاعات شراء"),
                                             QStringLiteral("أرجِع الدفعات المنتهية أو التالفة "
                                                            "إلى المذخر قبل أن تصبح خسارة")}
                      : PurchaseReturnsEmpty{QStringLiteral("لا مستندات مطابقة"),
                                             QStringLiteral("جرّب تعديل البحث")};
    }
    v.newEnabled = sources.posting && sources.receiveStock;
    v.success = in.success;
    v.error = in.error;
    return v;
}

}  // namespace purchase_returns_page_view

PurchaseReturnsPageViewHolder::PurchaseReturnsPageViewHolder(ProviderContainer& container,
                                                             Runner runner, QObject* parent)
    : StateHolder(PurchaseReturnsPageView{}, parent),
      m_container(container),
      m_runner(runner ? std::move(runner) : Runner(&runPurchaseReturn)) {
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(purchaseReturnsProvider, this, redraw);
    container.listen(postingGateProvider, this, redraw);
    container.listen(canProvider(Permission::receiveStock), this, redraw);
    // New events only: a scan made before the page opened is not replayed.
    container.listen(inventoryScanProvider, this, [this](InventoryScan& scans) {
        if (const auto& event = scans.state())
            onScan(*event);
    });
    // The state starts as an empty view, so it is filled here once the listeners are in place.
    refresh();
}

// A list that comes with an error is passed over too: loading and failure both give an empty list.
QList<PurchaseReturnDoc> PurchaseReturnsPageViewHolder::loaded() const {
    const auto value = m_container.read(purchaseReturnsProvider);
    if (const auto* list = value.valueOrNull(); list && !value.hasError())
        return *list;
    return {};
}

std::optional<PurchaseReturnDoc> PurchaseReturnsPageViewHolder::docOf(const QString& id) const {
    for (const PurchaseReturnDoc& d : loaded()) {
        if (d.id == id)
            return d;
    }
    return std::nullopt;
}

// The gate holds one of several alternatives; only a PostingContext lets a return be posted, and
// anything else gives nothing.
std::optional<PostingContext> PurchaseReturnsPageViewHolder::posting() const {
    const PostingGate gate = m_container.read(postingGateProvider);
    if (const auto* context = std::get_if<PostingContext>(&gate))
        return *context;
    return std::nullopt;
}

PurchaseReturnsSources PurchaseReturnsPageViewHolder::read() const {
    PurchaseReturnsSources s;
    s.returns = loaded();
    s.posting = posting().has_value();
    s.receiveStock = m_container.read(canProvider(Permission::receiveStock));
    return s;
}

void PurchaseReturnsPageViewHolder::refresh() {
    setState(purchase_returns_page_view::of(read(), m_input));
}

void PurchaseReturnsPageViewHolder::setSearch(const QString& text) {
    if (text == m_input.search)
        return;
    m_input.search = text;
    refresh();
}

void PurchaseReturnsPageViewHolder::hideSuccess() {
    m_input.success.reset();
    refresh();
}

void PurchaseReturnsPageViewHolder::hideError() {
    m_input.error.reset();
    refresh();
}

void PurchaseReturnsPageViewHolder::startNew() {
    // newEnabled covers the right as well as the gate, as of the last refresh; the context is read
    // afresh because the post needs its value.
    const std::optional<PostingContext> context = posting();
    if (!state().newEnabled || !context || m_input.dialogOpen)
        return;
    runUnawaited(build(*context, std::nullopt));
}

void PurchaseReturnsPageViewHolder::onScan(const InventoryScanEvent& event) {
    // The open dialog takes the scan itself.
    if (m_input.dialogOpen)
        return;
    // The gate is tested before the right, so when both fail the person reads kNoContext. The
    // button does nothing in these cases, while a scan tells why it opened no dialog.
    const std::optional<PostingContext> context = posting();
    if (!context) {
        m_input.error = purchase_returns_page_view::kNoContext;
        refresh();
        return;
    }
    if (!m_container.read(canProvider(Permission::receiveStock))) {
        m_input.error = purchase_returns_page_view::kNoRight;
        refresh();
        return;
    }
    runUnawaited(build(*context, event.query));
}

QCoro::Task<> PurchaseReturnsPageViewHolder::build(PostingContext posting,
                                                   std::optional<QString> scan) {
    // The holder can be destroyed while the dialog is open, so what the run needs is taken into
    // the coroutine before the await, and `self` is tested after it. The runner's copy also keeps
    // its captures alive until the task ends. The container is only pointed to and must outlive
    // the run.
    QPointer<PurchaseReturnsPageViewHolder> self(this);
    ProviderContainer* container = &m_container;
    const Runner runner = m_runner;
    m_input.dialogOpen = true;
    PurchaseReturnOutcome outcome;
    try {
        // The call made before the await: no temporaries inside it.
        PurchaseReturnRunOptions options{false, std::move(scan)};
        auto run = runner(m_host.data(), *container, std::move(posting), std::move(options));
        outcome = co_await std::move(run);
    } catch (...) {
        // Without this a failed run would leave the flag set, and later clicks and scans would be
        // ignored. The strips stay as they were.
        if (self)
            self->m_input.dialogOpen = false;
        throw;
    }
    if (!self)
        co_return;
    self->m_input.dialogOpen = false;
    // A closed dialog brings neither text and leaves the strips alone. Otherwise both are
    // assigned, so a new message removes an old error and a refusal removes an old success.
    if (outcome.error || outcome.message) {
        self->m_input.success = outcome.message;
        self->m_input.error = outcome.error;
        self->refresh();
    }
}

// Closing without a text keeps the earlier strips; a text replaces the success and drops the
// error.
void PurchaseReturnsPageViewHolder::docClosed(const std::optional<QString>& text) {
    if (!text)
        return;
    m_input.success = *text;
    m_input.error.reset();
    refresh();
}

}  // namespace velora
