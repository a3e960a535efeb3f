/*
 * Turns the list of short products, together with what the person typed, chose, filtered or
 * scanned, into a ready-to-draw view, and passes the chosen rows on as purchase lines. The
 * shortage_view functions keep no state: they take the sources and the input and return fresh
 * values, so the table, the totals and the handover get their quantities from the same
 * calculation. The holder owns the input. Its actions change that input and then call refresh(),
 * which reads the providers again and rebuilds the whole view; changes in the shortage list or the
 * purchase draft lead to the same call.
 */
#include "features/inventory/application/shortage_page_view.h"

#include "core/providers/provider_container.h"
#include "data/inventory/inventory_scan_providers.h"
#include "data/inventory/shortage_providers.h"
#include "domain/catalogue/form_catalogue.h"
#include "domain/catalogue/generic_aliases.h"
#include "domain/common/checked_amount.h"
#include "domain/common/iqd.h"
#include "domain/inventory/shortage_level.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/purchasing/application/purchase_form_provider.h"

#include <limits>

namespace velora {

namespace shortage_view {

namespace {

// No value means the product has no pack and is ordered by the piece. Callers must test for that
// before they use the pack.
std::optional<PackLevel> shortageOrderLevel(const std::optional<PackConfig>& pack) {
    if (!pack)
        return std::nullopt;
    return pack->offers(PackLevel::box) ? PackLevel::box : PackLevel::strip;
}

// last cost × pieces, held at the largest figure rather than wrapping.
std::int64_t shortageLineCost(std::int64_t cost, std::int64_t qty) {
    std::int64_t out = 0;
    // The builtin reports overflow instead of wrapping. Overflow needs two non-zero factors, so
    // their signs alone tell which end the true product passed: -2 times a huge quantity is held
    // at the minimum, 2 times it at the maximum.
    if (__builtin_mul_overflow(cost, qty, &out))
        return (cost < 0) != (qty < 0) ? std::numeric_limits<std::int64_t>::min()
                                       : std::numeric_limits<std::int64_t>::max();
    return out;
}

// A sum can only overflow when both terms have the same sign, so the sign of b is enough to pick
// the limit.
std::int64_t shortageSum(std::int64_t a, std::int64_t b) {
    return checked::add(a, b).value_or(b < 0 ? std::numeric_limits<std::int64_t>::min()
                                             : std::numeric_limits<std::int64_t>::max());
}

// The key is the supplier's name, not the id, and it is what the chips carry and the filter
// compares. handOverSupplier compares ids instead.
QString shortageSupplierKey(const ShortageRow& row) {
    return row.supplierName ? *row.supplierName : kNoSupplier;
}

QString shortageStockText(const std::optional<PackConfig>& pack, std::int64_t pieces) {
    return pack ? pack->formatShort(pieces) : Iqd::format(pieces);
}

ShortageRowView shortageRowView(const ShortageRow& row, const ShortageInput& input) {
    ShortageRowView v;
    v.productId = row.productId;
    v.name = row.displayName;
    v.detail = dosage_form::catalogue().entryOf(row.dosageForm).label() + QStringLiteral(" · ") +
               (row.supplierName ? *row.supplierName : QStringLiteral("بلا مذخر"));
    v.form = row.dosageForm;
    v.level = row.level();
    const auto pack = row.pack();
    v.stock = shortageStockText(pack, row.onHand);
    v.levelLabel = shortage_level::label(v.level);
    v.reorder = shortageStockText(pack, row.effectiveReorderPoint);
    // The step has to be set before the quantity text below, which divides by it: 30 pieces with a
    // step of 10 read as 3 followed by the level's name. Without a pack the pieces are shown as
    // they are.
    v.step = stepOf(row);
    v.qty = quantityOf(row, input);
    const auto level = shortageOrderLevel(pack);
    v.quantity = level ? Iqd::format(v.qty / v.step) + QLatin1Char(' ') + pack->nameOf(*level)
                       : Iqd::format(v.qty);
    // A last cost of zero shows as a dash here, while the total is still formatted as a figure.
    v.price = row.lastCostIqd == 0 ? QStringLiteral("—") : Iqd::format(row.lastCostIqd);
    v.total = Iqd::format(shortageLineCost(row.lastCostIqd, v.qty));
    v.chosen = input.selection.contains(row.productId);
    return v;
}

}  // namespace

// Without a pack the step is 1, so callers can divide by it without a separate case for loose
// pieces.
std::int64_t stepOf(const ShortageRow& row) {
    const auto pack = row.pack();
    const auto level = shortageOrderLevel(pack);
    return level ? pack->factor(*level) : 1;
}

// An override is returned exactly as stored, 0 included, with no rounding. Otherwise the
// suggestion goes up to the next whole step: 25 pieces with a step of 10 give 2 full steps and a
// remainder, so 3 steps, or 30 pieces; 20 stays 20.
std::int64_t quantityOf(const ShortageRow& row, const ShortageInput& input) {
    if (const auto it = input.overrides.constFind(row.productId); it != input.overrides.cend())
        return *it;
    const std::int64_t step = stepOf(row);
    const std::int64_t s = row.suggestedQty;
    // The suggestion is at most 2^30, so the product does not overflow.
    return (s / step + (s % step != 0 ? 1 : 0)) * step;
}

QList<ShortageRow> visibleRows(const QList<ShortageRow>& rows, const ShortageInput& input) {
    const QString key = GenericAliases::keyOf(input.search);
    QList<ShortageRow> out;
    for (const ShortageRow& row : rows) {
        if (input.supplierFilter && shortageSupplierKey(row) != *input.supplierFilter)
            continue;
        // A scan match replaces the search instead of adding to it, because the scanned text now
        // in the search need not occur in the product's name. An empty match is not the same as
        // none: it hides every row.
        if (input.scanMatch) {
            if (!input.scanMatch->contains(row.productId))
                continue;
        } else if (!key.isEmpty() && !row.displayName.toLower().contains(key)) {
            continue;
        }
        out.append(row);
    }
    return out;
}

// Goes through the rows it is given and not the visible ones, so a chosen row hidden by a filter
// or a search is still ordered.
QList<PurchaseLineRecord> handOverRecords(const QList<ShortageRow>& rows,
                                          const ShortageInput& input) {
    QList<PurchaseLineRecord> out;
    for (const ShortageRow& row : rows) {
        if (!input.selection.contains(row.productId))
            continue;
        const std::int64_t qty = quantityOf(row, input);
        if (qty <= 0)
            continue;
        PurchaseLineRecord r;
        r.productId = row.productId;
        r.productName = row.displayName;
        r.pack = row.pack();
        r.qty = qty;
        r.cost = UnitCost{row.lastCostIqd, 1};
        r.currentPriceIqd = row.defaultPriceIqd;
        r.currentBoxPriceIqd = row.boxPriceIqd;
        r.qtyOnHand = row.onHand;
        out.append(r);
    }
    return out;
}

std::optional<SupplierRow> handOverSupplier(const QList<ShortageRow>& rows,
                                            const ShortageInput& input) {
    std::optional<ShortageRow> first;
    for (const ShortageRow& row : rows) {
        // This is the same test that handOverRecords applies, so the supplier is judged on exactly
        // the rows handed over. A chosen row at quantity 0 with another supplier does not stand in
        // the way. The two tests must change together.
        if (!input.selection.contains(row.productId) || quantityOf(row, input) <= 0)
            continue;
        if (!row.supplierId)
            return std::nullopt;
        if (!first)
            first = row;
        else if (*first->supplierId != *row.supplierId)
            return std::nullopt;
    }
    if (!first)
        return std::nullopt;
    SupplierRow supplier;
    supplier.id = *first->supplierId;
    supplier.name = first->supplierName.value_or(QString());
    supplier.balanceIqd = 0;
    return supplier;
}

ShortageView of(const ShortageSources& sources, const ShortageInput& input) {
    ShortageView v;
    v.loading = sources.loading;
    const QList<ShortageRow>& rows = sources.rows;

    std::int64_t outCount = 0;
    std::int64_t units = 0;
    std::int64_t cost = 0;
    // Counts chosen rows present in the list. An id whose product has left the list stays in the
    // selection but adds nothing to the footer and does not enable the actions.
    int chosen = 0;
    QStringList supplierOrder;
    QHash<QString, int> supplierCounts;
    for (const ShortageRow& row : rows) {
        // Zero and negative stock both count as out.
        if (row.onHand < 1)
            ++outCount;
        const QString key = shortageSupplierKey(row);
        // The hash has no dependable order, so the list records each supplier at its first
        // appearance and the chips follow the rows. The test must come before the increment, which
        // itself inserts the key.
        if (!supplierCounts.contains(key))
            supplierOrder.append(key);
        ++supplierCounts[key];
        if (input.selection.contains(row.productId)) {
            ++chosen;
            const std::int64_t qty = quantityOf(row, input);
            // Adds order units, not pieces: 30 pieces with a step of 10 add 3. Boxes, strips and
            // loose pieces all go into one number.
            units = shortageSum(units, qty / stepOf(row));
            cost = shortageSum(cost, shortageLineCost(row.lastCostIqd, qty));
        }
    }

    v.stats = {
        {QStringLiteral("مواد ناقصة"), Iqd::format(rows.size()), QString(),
         rows.isEmpty() ? Tone::plain : Tone::warn, ShortageGlyph::alert},
        {QStringLiteral("غير متوفرة"), Iqd::format(outCount), QString(), Tone::plain,
         ShortageGlyph::close},
        {QStringLiteral("محدّدة للطلب"), Iqd::format(input.selection.size()), QString(),
         Tone::accent, ShortageGlyph::check},
        {QStringLiteral("كلفة الطلب"), Iqd::format(cost), QStringLiteral("د.ع"), Tone::plain,
         ShortageGlyph::wallet},
    };

    v.filterBar = !rows.isEmpty();
    if (v.filterBar) {
        // The chips are counted over all rows, so their figures do not move when a filter or
        // search narrows the table. The first chip carries no filter, which tapChip takes as
        // clearing it.
        v.chips.append({std::nullopt, QStringLiteral("كل المذاخر"), static_cast<int>(rows.size()),
                        !input.supplierFilter});
        for (const QString& key : supplierOrder) {
            v.chips.append({key, key == kNoSupplier ? QStringLiteral("بلا مذخر") : key,
                            supplierCounts.value(key), input.supplierFilter == key});
        }
    }

    const QList<ShortageRow> visible = visibleRows(rows, input);
    // Starts false for an empty table, so that nothing listed does not read as everything chosen.
    bool allChosen = !visible.isEmpty();
    for (const ShortageRow& row : visible) {
        v.rows.append(shortageRowView(row, input));
        allChosen = allChosen && v.rows.last().chosen;
    }
    v.allVisibleChosen = allChosen;

    // The cases run from general to particular: no shortages at all, a search or filter that
    // leaves nothing, a scan that named no product, and a scan whose products are not listed. The
    // scan match may only be dereferenced after the second case has ruled out its absence.
    if (!v.loading && visible.isEmpty()) {
        if (rows.isEmpty()) {
            v.empty = ShortageEmpty{QStringLiteral("لا نواقص"),
                                    QStringLiteral("كل مادة لها حد إعادة طلب فوق ذلك الحد — "
                                                   "المواد بلا حد محدد لا تظهر هنا")};
        } else if (!input.scanMatch) {
            v.empty = ShortageEmpty{QStringLiteral("لا نواقص مطابقة"),
                                    QStringLiteral("المخزون فوق الحد الأدنى في هذا النطاق")};
        } else if (input.scanMatch->isEmpty()) {
            v.empty = ShortageEmpty{QStringLiteral("لا نواقص مطابقة"),
                                    QStringLiteral("الباركود غير مسجّل على أي مادة")};
        } else {
            v.empty = ShortageEmpty{QStringLiteral("المادة ليست من النواقص"),
                                    QStringLiteral("رصيدها فوق حد إعادة الطلب، أو لا حد محدد لها")};
        }
    }

    v.footerLine = Iqd::format(chosen) + QStringLiteral(" مادة محدّدة · ") + Iqd::format(units) +
                   QStringLiteral(" وحدة");
    v.footerCost = Iqd::withSymbol(cost);
    v.actionsEnabled = chosen > 0;
    v.handOverLabel = sources.draftHasLines ? QStringLiteral("إضافة إلى قائمة الشراء")
                                            : QStringLiteral("إنشاء قائمة شراء");
    return v;
}

}  // namespace shortage_view

ShortagePageViewHolder::ShortagePageViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder(ShortageView{}, parent), m_container(container) {
    m_rows = container.listen(shortagesProvider, [this](const auto&) { refresh(); });
    // The draft matters to the view only through the handover label, which changes once the draft
    // has lines.
    m_draft = container.listen(purchaseFormProvider, [this](const auto&) { refresh(); });
    // Changes only: an earlier scan is not replayed to a page opened later.
    m_scans = container.listen(inventoryScanProvider, [this](InventoryScan& scans) {
        if (const auto& event = scans.state())
            onScan(*event);
    });
    // The view starts out empty, so the first real one is worked out here without waiting for a
    // change.
    refresh();
}

ShortageSources ShortagePageViewHolder::read() const {
    ShortageSources s;
    const auto rows = m_container.read(shortagesProvider);
    if (const auto* list = rows.valueOrNull())
        s.rows = *list;
    // Loading holds only while there is no list at all. A reload that still has the earlier list
    // keeps showing its rows.
    s.loading = rows.isLoading() && !rows.valueOrNull();
    s.draftHasLines = !m_container.read(purchaseFormProvider).state().isEmpty();
    return s;
}

void ShortagePageViewHolder::refresh() {
    setState(shortage_view::of(read(), m_input));
}

// Searches the live list, not the visible rows, so a product hidden by a filter is found too. It
// returns a copy, which stays valid when the list changes.
std::optional<ShortageRow> ShortagePageViewHolder::rowOf(const QString& productId) const {
    const auto rows = m_container.read(shortagesProvider);
    if (const auto* list = rows.valueOrNull()) {
        for (const ShortageRow& row : *list) {
            if (row.productId == productId)
                return row;
        }
    }
    return std::nullopt;
}

void ShortagePageViewHolder::setSearch(const QString& text) {
    // The field echoing the text a scan put there is no typing.
    if (text == m_input.search)
        return;
    m_input.search = text;
    // visibleRows puts the scan match before the search, so typed text would have no effect while
    // the match remained.
    m_input.scanMatch.reset();
    refresh();
}

// The search and the scan match stay in force; the supplier filter narrows the rows further.
void ShortagePageViewHolder::tapChip(const std::optional<QString>& filter) {
    if (!filter || m_input.supplierFilter == filter)
        m_input.supplierFilter.reset();
    else
        m_input.supplierFilter = filter;
    refresh();
}

void ShortagePageViewHolder::toggle(const QString& productId) {
    // remove() reports whether the id was there, so one lookup both unchooses a chosen product and
    // detects one still to be added.
    if (!m_input.selection.remove(productId))
        m_input.selection.insert(productId);
    refresh();
}

void ShortagePageViewHolder::toggleAllVisible() {
    const ShortageView& v = state();
    // Read once before the loop, so all rows go the same way. The refresh waits until after the
    // loop because it replaces the state whose rows are being walked. Chosen rows that are not
    // visible keep their choice.
    const bool all = v.allVisibleChosen;
    for (const ShortageRowView& row : v.rows) {
        if (all)
            m_input.selection.remove(row.productId);
        else
            m_input.selection.insert(row.productId);
    }
    refresh();
}

void ShortagePageViewHolder::setQuantity(const QString& productId, std::int64_t qty) {
    m_input.overrides.insert(productId, qty);
    // A quantity above 0 also chooses the product. Going down to 0 leaves it chosen, and the
    // handover then skips it.
    if (qty > 0)
        m_input.selection.insert(productId);
    refresh();
}

void ShortagePageViewHolder::stepDown(const QString& productId) {
    const auto row = rowOf(productId);
    if (!row)
        return;
    const std::int64_t qty = shortage_view::quantityOf(*row, m_input);
    // Stops at 0 when less than a step is left: 5 pieces with a step of 10 become 0, not -5.
    const std::int64_t lowered = std::clamp<std::int64_t>(qty - shortage_view::stepOf(*row), 0,
                                                          ShortageRow::kMaxSuggestedQty);
    setQuantity(productId, lowered);
}

void ShortagePageViewHolder::stepUp(const QString& productId) {
    const auto row = rowOf(productId);
    if (!row)
        return;
    const auto raised =
        checked::add(shortage_view::quantityOf(*row, m_input), shortage_view::stepOf(*row));
    // When the sum would overflow, the quantity stays as it was.
    if (raised)
        setQuantity(productId, *raised);
}

void ShortagePageViewHolder::clearSelection() {
    // The overrides are kept, so a product chosen again comes back with its last set quantity.
    m_input.selection.clear();
    refresh();
}

void ShortagePageViewHolder::handOver() {
    // Read once, so the records, the supplier and the check below all work from the same list.
    const ShortageSources sources = read();
    const QList<PurchaseLineRecord> records = shortage_view::handOverRecords(sources.rows, m_input);
    const auto supplier = shortage_view::handOverSupplier(sources.rows, m_input);
    bool anyChosen = false;
    for (const ShortageRow& row : sources.rows)
        anyChosen = anyChosen || m_input.selection.contains(row.productId);
    // A selection holding only products that have left the list does nothing. If listed rows are
    // chosen but all stand at 0, no lines are added, yet the selection is still cleared and the
    // buy screen opens.
    if (!anyChosen)
        return;
    PurchaseForm& form = m_container.read(purchaseFormProvider);
    if (!records.isEmpty())
        form.addShortages(records);
    if (supplier)
        form.setSupplier(*supplier);
    m_input.selection.clear();
    refresh();
    m_container.read(activeDestinationProvider).select(Destination::buy);
}

void ShortagePageViewHolder::onScan(const InventoryScanEvent& event) {
    // A supplier filter left in force could hide the scanned product.
    m_input.supplierFilter.reset();
    // A scan without products becomes an empty match rather than none, so the page shows its
    // message for an unregistered barcode instead of searching for the text.
    m_input.scanMatch = event.productIds.value_or(QStringList());
    m_input.search = event.query;
    // A single product is chosen at once, but only if it is in the shortage list. It is inserted,
    // not toggled, so scanning it twice leaves it chosen.
    if (m_input.scanMatch->size() == 1 && rowOf(m_input.scanMatch->first()))
        m_input.selection.insert(m_input.scanMatch->first());
    refresh();
}

}  // namespace velora
