/*
 * Builds the stock movement page: a product list with net figures, and beside it the stats, chart
 * and ledger of one shown product. The functions in movement_view derive everything from sources
 * and input, while the holder gathers the sources, remembers the last product list and publishes
 * the view. Each refresh first settles which product is shown and follows its ledger, then reads
 * the sources, because read() takes the ledger of the followed product. Typing, selecting and
 * scanning change m_input and then refresh.
 */
#include "features/inventory/application/movement_page_view.h"

#include "core/providers/async_first_load.h"
#include "data/catalogue/catalogue_providers.h"
#include "data/inventory/inventory_scan_providers.h"
#include "data/inventory/movement_providers.h"
#include "domain/catalogue/catalogue_search.h"
#include "domain/catalogue/form_catalogue.h"
#include "domain/catalogue/generic_aliases.h"
#include "domain/common/iqd.h"
#include "domain/inventory/movement_type.h"
#include "kit/text/figure_text.h"

#include <QSet>

#include <algorithm>
#include <limits>
#include <map>

namespace velora {

namespace movement_view {

namespace {

const QString kMovementDash = QStringLiteral("—");
const QString kMovementMinus = QStringLiteral("\u2212");

// The smallest 64-bit value cannot be negated without overflow, so it is held at the largest
// figure.
std::int64_t movementMagnitude(std::int64_t v) {
    if (v == std::numeric_limits<std::int64_t>::min())
        return std::numeric_limits<std::int64_t>::max();
    return v < 0 ? -v : v;
}

// Absent and blank texts both read as a dash, so no cell of the row is left empty.
QString movementOr(const std::optional<QString>& text) {
    return text && !text->isEmpty() ? *text : kMovementDash;
}

QString movementFormLabel(DosageForm form) {
    return dosage_form::catalogue().entryOf(form).label();
}

MovementListItem movementItem(const CatalogueItem& item,
                              const QMap<QString, MovementListEntry>& net) {
    MovementListItem out;
    out.id = item.id;
    out.key = QStringLiteral("movement-item-") + item.id;
    out.name = item.name;
    out.form = item.dosageForm;
    out.detail = movementFormLabel(item.dosageForm) + QStringLiteral(" · مخزون ") +
                 item.pack().formatShort(item.qtyOnHand);
    const auto found = net.constFind(item.id);
    // A product without an entry had no counted movement and gets a net of 0, which is not marked
    // as outgoing.
    const std::int64_t n = found == net.constEnd() ? 0 : found->net;
    out.net = netText(n);
    out.netOut = n < 0;
    return out;
}

MovementRowView movementRow(const ProductMovement& m, const PackConfig& pack) {
    MovementRowView r;
    r.id = m.id;
    r.type = movement_type::labelOfWire(m.movementType);
    r.in = m.qtyDelta > 0;
    const QDate day = dayOf(m.occurredAt);
    r.date = QStringLiteral("%1/%2/%3").arg(day.day()).arg(day.month()).arg(day.year());
    // A quantity's sign is its direction; a movement of nothing has none.
    r.qty = (m.qtyDelta == 0 ? QString()
             : r.in          ? QStringLiteral("+")
                             : kMovementMinus) +
            pack.formatShort(movementMagnitude(m.qtyDelta));
    r.party = movementOr(m.partyName);
    r.warehouse = movementOr(m.warehouseName);
    r.docNo = movementOr(m.docNo);
    // The part text is for a supplier document split in two or more: number 778, part 2 of 3 reads
    // "778 — الجزء 2 من 3". A single part leaves docPart unset.
    if (m.supplierDocParts >= 2 && m.supplierDocNo && !m.supplierDocNo->isEmpty()) {
        r.docPart = *m.supplierDocNo + QStringLiteral(" — الجزء ") +
                    QString::number(m.supplierDocPart) + QStringLiteral(" من ") +
                    QString::number(m.supplierDocParts);
    }
    r.balance = pack.formatShort(m.balanceAfter);
    r.invoiceId = m.invoiceId;
    return r;
}

}  // namespace

// Takes the date as the timestamp carries it, without converting the time zone. Rows, chart and
// last-movement stat all go through here, so they agree on the day.
QDate dayOf(const QDateTime& at) {
    return at.date();
}

QString shortDate(QDate date) {
    static const char* const kMonths[] = {"كانون٢", "شباط", "آذار",  "نيسان",  "أيار",   "حزيران",
                                          "تموز",   "آب",   "أيلول", "تشرين١", "تشرين٢", "كانون١"};
    // Must come before the month lookup: an invalid date has month 0, which would index before the
    // table. 5 March reads "05 آذار".
    if (!date.isValid())
        return kMovementDash;
    return QStringLiteral("%1 ").arg(date.day(), 2, 10, QLatin1Char('0')) +
           QString::fromUtf8(kMonths[date.month() - 1]);
}

QString netText(std::int64_t net) {
    return figureText(net, {.plus = true, .plusAtZero = true});
}

// Groups movements by day or week, keeping incoming and outgoing pieces apart. Periods without a
// movement get no bucket.
QList<MovementBucket> bucketsOf(const QList<ProductMovement>& rows, ChartGranularity granularity) {
    // Keys are written year first with padded parts, so the map's text order is also date order
    // and the buckets come out oldest first, whatever the order of the rows.
    std::map<QString, MovementBucket> buckets;
    for (const ProductMovement& m : rows) {
        QDate day = dayOf(m.occurredAt);
        if (!day.isValid())
            continue;
        // Weeks start on Sunday. Qt numbers Monday 1 to Sunday 7, and the remainder turns Sunday
        // into 0: Wednesday 2026-05-06 goes back 3 days to 2026-05-03, while a Sunday stays put.
        if (granularity == ChartGranularity::week)
            day = day.addDays(-(day.dayOfWeek() % 7));
        const QString key = day.toString(QStringLiteral("yyyy-MM-dd"));
        auto [at, fresh] = buckets.try_emplace(key);
        if (fresh) {
            at->second.key = key;
            // Cuts off the year: "2026-05-03" is labelled "05-03".
            at->second.label = key.mid(5);
        }
        if (m.qtyDelta > 0)
            at->second.in += m.qtyDelta;
        else
            at->second.out += movementMagnitude(m.qtyDelta);
    }
    QList<MovementBucket> out;
    out.reserve(static_cast<qsizetype>(buckets.size()));
    for (auto& [key, bucket] : buckets)
        out.append(std::move(bucket));
    return out;
}

QList<MovementListItem> listOf(const CatalogueList& catalogue,
                               const QMap<QString, MovementListEntry>& net,
                               const MovementInput& input) {
    QList<MovementListItem> out;
    // A scan's result takes precedence over the search text. An empty match is still a match and
    // gives an empty list, not the whole catalogue.
    if (input.scanMatch) {
        // The set only tests membership, so the items keep the catalogue's order and an id
        // repeated in the scan is listed once.
        const QSet<QString> ids(input.scanMatch->begin(), input.scanMatch->end());
        for (const CatalogueItem& item : catalogue) {
            if (ids.contains(item.id))
                out.append(movementItem(item, net));
        }
        return out;
    }
    const CatalogueList found = searchCatalogue(catalogue, GenericAliases::keyOf(input.search));
    out.reserve(found.size());
    for (const CatalogueItem& item : found)
        out.append(movementItem(item, net));
    return out;
}

// Falls back to the first product when nothing is selected or the selected one has left the
// catalogue; null only for an empty catalogue. The result points into `catalogue`, so the caller
// has to keep that list alive and unchanged while using it.
const CatalogueItem* shown(const CatalogueList& catalogue, const std::optional<QString>& id) {
    if (catalogue.isEmpty())
        return nullptr;
    if (id) {
        for (const CatalogueItem& item : catalogue) {
            if (item.id == *id)
                return &item;
        }
    }
    return &catalogue.first();
}

MovementDetailView detailOf(const CatalogueItem& item, const ProductLedger& ledger,
                            ChartGranularity granularity) {
    const PackConfig pack = item.pack();
    MovementDetailView d;
    d.productId = item.id;
    d.name = item.name;
    d.form = item.dosageForm;
    d.headerLine = movementFormLabel(item.dosageForm) + QStringLiteral(" · المخزون الحالي ") +
                   pack.formatStock(item.qtyOnHand);
    // The in and out totals come from the ledger itself, since its rows may be only a part of the
    // history. The last movement is taken from the first row, which relies on rows being ordered
    // newest first.
    d.stats = {
        {QStringLiteral("إجمالي الشراء"), Iqd::format(ledger.totalIn), Tone::ok,
         MovementGlyph::arrowDown},
        {QStringLiteral("إجمالي البيع"), Iqd::format(ledger.totalOut), Tone::warn,
         MovementGlyph::arrowUp},
        {QStringLiteral("الرصيد الحالي"), pack.formatShort(item.qtyOnHand), Tone::accent,
         MovementGlyph::box},
        {QStringLiteral("آخر حركة"),
         ledger.rows.isEmpty() ? kMovementDash : shortDate(dayOf(ledger.rows.first().occurredAt)),
         Tone::plain, MovementGlyph::clock},
    };
    d.buckets = bucketsOf(ledger.rows, granularity);
    d.ledgerTitle =
        QStringLiteral("سجل الحركات (") + Iqd::format(ledger.totalRows) + QStringLiteral(")");
    d.rows.reserve(ledger.rows.size());
    for (const ProductMovement& m : ledger.rows)
        d.rows.append(movementRow(m, pack));
    // Shown only when rows were left out: with 200 rows of 350 it says the last 200 of 350 are
    // displayed.
    if (ledger.rows.size() < ledger.totalRows) {
        d.note = QStringLiteral("تُعرض آخر ") + Iqd::format(ledger.rows.size()) +
                 QStringLiteral(" حركة من ") + Iqd::format(ledger.totalRows) + QStringLiteral(".");
    }
    return d;
}

MovementView of(const MovementSources& sources, const MovementInput& input) {
    MovementView v;
    v.granularity = input.granularity;
    v.catalogueEmpty = sources.catalogue.isEmpty();
    // A catalogue that already has products is never shown as loading.
    v.loading = v.catalogueEmpty && sources.loading;
    if (v.catalogueEmpty)
        return v;
    // The holder passes its remembered list; a caller that leaves it unset gets the list worked
    // out here.
    v.list = sources.list ? *sources.list : listOf(sources.catalogue, sources.net, input);
    // Looked up in the whole catalogue rather than in the filtered list, so the detail stays open
    // when a search hides its product.
    if (const CatalogueItem* item = shown(sources.catalogue, input.selectedId)) {
        v.shownId = item->id;
        v.detail = detailOf(*item, sources.ledger, input.granularity);
    }
    return v;
}

}  // namespace movement_view

MovementPageViewHolder::MovementPageViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder(MovementView{}, parent), m_container(container) {
    // The ledger has no listener here: it depends on the shown product, and the closing refresh()
    // attaches it through follow().
    m_catalogue = container.listen(catalogueProvider, [this](const auto&) { refresh(); });
    m_net = container.listen(movementNetByProductProvider, [this](const auto&) { refresh(); });
    // Changes only: an earlier scan is not replayed to a page opened later.
    m_scans = container.listen(inventoryScanProvider, [this](InventoryScan& scans) {
        if (const auto& event = scans.state())
            onScan(*event);
    });
    refresh();
}

MovementSources MovementPageViewHolder::read() const {
    MovementSources s;
    // Sources that load or fail show as empty.
    const auto catalogue = m_container.read(catalogueProvider);
    s.catalogue = catalogue.valueOr(CatalogueList{});
    // Read from the async value before its state is lost: s.catalogue alone cannot tell a first
    // load from an empty catalogue.
    s.loading = AsyncFirstLoad::isFirstLoad(catalogue);
    s.net = m_container.read(movementNetByProductProvider).valueOr({});
    s.ledger =
        m_followed
            ? m_container.read(productLedgerProvider(*m_followed)).valueOr(ProductLedger::empty())
            : ProductLedger::empty();
    // The same catalogue (shared it compares at once), the same figures
    // (shared, not only equal) and the same search list the same products.
    const bool same = m_listMemo && m_listMemo->catalogue == s.catalogue &&
                      m_listMemo->net.isSharedWith(s.net) && m_listMemo->search == m_input.search &&
                      m_listMemo->scanMatch == m_input.scanMatch;
    // Searching the catalogue is repeated only when an input of the list changed; a ledger update
    // or a new selection reuses it.
    if (!same) {
        // The memo keeps its own reference to the net map. A map changed elsewhere then detaches
        // from it, so the sharing test cannot take new figures for old ones.
        m_listMemo = ListMemo{s.catalogue, s.net, m_input.search, m_input.scanMatch,
                              movement_view::listOf(s.catalogue, s.net, m_input)};
    }
    s.list = m_listMemo->list;
    return s;
}

void MovementPageViewHolder::follow(const std::optional<QString>& id) {
    // m_following tells "not yet called" from "following no product"; the id is empty in both
    // cases. Stopping on an unchanged id also keeps a ledger update, which itself calls refresh(),
    // from subscribing again.
    if (m_following && id == m_followed)
        return;
    m_following = true;
    m_followed = id;
    // The ledger of a product is listened to only while it is shown.
    m_ledger = {};
    // Without a product no ledger is followed, and read() then supplies the empty one.
    if (id)
        m_ledger =
            m_container.listen(productLedgerProvider(*id), [this](const auto&) { refresh(); });
}

void MovementPageViewHolder::refresh() {
    refreshFollowing(
        [this] {
            // Held in a named local because `item` points into it until its id has been copied for
            // follow().
            const CatalogueList catalogue =
                m_container.read(catalogueProvider).valueOr(CatalogueList{});
            const CatalogueItem* item = movement_view::shown(catalogue, m_input.selectedId);
            follow(item ? std::optional<QString>(item->id) : std::nullopt);
        },
        [this] { return movement_view::of(read(), m_input); });
}

void MovementPageViewHolder::setSearch(const QString& text) {
    // Text that differs from what was scanned ends the scan's list and returns to searching. The
    // scanned text itself, as when the field reports back what onScan() put there, leaves it
    // alone.
    const bool dropScan = m_input.scanMatch && text != m_input.scannedText.value_or(QString());
    if (text == m_input.search && !dropScan)
        return;
    m_input.search = text;
    if (dropScan) {
        m_input.scanMatch.reset();
        m_input.scannedText.reset();
    }
    refresh();
}

void MovementPageViewHolder::select(const QString& id) {
    // The search and any scan result stay, so choosing a product does not change the list.
    m_input.selectedId = id;
    refresh();
}

void MovementPageViewHolder::setGranularity(ChartGranularity granularity) {
    if (m_input.granularity == granularity)
        return;
    m_input.granularity = granularity;
    refresh();
}

void MovementPageViewHolder::onScan(const InventoryScanEvent& event) {
    // A scan without product ids is treated as one that matched nothing.
    const QStringList ids = event.productIds.value_or(QStringList{});
    if (ids.size() == 1) {
        const CatalogueList catalogue =
            m_container.read(catalogueProvider).valueOr(CatalogueList{});
        // An id missing from the catalogue, perhaps because it has not loaded, must not be
        // selected: shown() would fall back to the first product and display the wrong one.
        const bool held = std::any_of(catalogue.begin(), catalogue.end(),
                                      [&](const CatalogueItem& i) { return i.id == ids.first(); });
        if (held) {
            // The filters are cleared so that the selected product is sure to appear in the list.
            m_input.search.clear();
            m_input.scanMatch.reset();
            m_input.scannedText.reset();
            m_input.selectedId = ids.first();
            refresh();
            // Emitted after refresh(), once the new selection has gone into the view.
            emit scanSelected();
            return;
        }
    }
    // Reached with no product, several, or one the catalogue lacks. The query goes into both
    // scannedText and search so that setSearch() can recognise it; the current selection is kept.
    m_input.scannedText = event.query;
    m_input.scanMatch = ids;
    m_input.search = event.query;
    refresh();
    emit scanListed();
}

}  // namespace velora
