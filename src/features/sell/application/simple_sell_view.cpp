/*
 * Turns the open bills, the active cart, its totals, the checkout, the unit costs and the
 * catalogue into a view of ready-made texts and flags for the simple sell screen. The holder
 * caches these in m_sources and keeps the search text and the flashed product in m_input; of()
 * combines the two without side effects. Provider changes go through refresh(), which re-reads all
 * sources, while changes to the input alone rebuild from the cached ones. Bill and line actions
 * are forwarded to the bills and cart providers, whose notifications bring the result back.
 */
#include "features/sell/application/simple_sell_view.h"

#include "core/providers/async_first_load.h"
#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "data/catalogue/catalogue_providers.h"
#include "domain/catalogue/catalogue_search.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "features/sell/application/cart_allocations.h"
#include "features/sell/application/cart_providers.h"
#include "features/sell/application/checkout.h"
#include "kit/text/figure_text.h"

#include <QPointer>

#include <cmath>
#include <variant>

namespace velora {

namespace simple_sell_view {

SimpleLineFigures figuresOf(const CartLine& line, std::optional<std::int64_t> unitCostIqd) {
    SimpleLineFigures f;
    const std::int64_t gross = line.qty * line.unitPriceIqd;
    f.totalIqd = gross - line.discountIqd;
    // A quantity of zero would divide by zero, so the list price stands in; the percent below
    // guards a zero gross the same way.
    f.netUnitIqd = line.qty != 0 ? f.totalIqd / line.qty : line.unitPriceIqd;
    f.discountPercent = gross != 0 ? std::llround(static_cast<double>(line.discountIqd) * 100.0 /
                                                  static_cast<double>(gross))
                                   : 0;
    f.hasDiscount = line.discountIqd > 0;
    // An unknown cost leaves the profit unset, which the row shows as a dash and not as a profit
    // of zero.
    if (unitCostIqd)
        f.profitIqd = f.totalIqd - line.qty * *unitCostIqd;
    return f;
}

// The match is exact and case-sensitive; a role outside these four shows as a dash.
QString roleLabel(const QString& role) {
    if (role == QLatin1String("owner"))
        return QStringLiteral("الحساب الرئيسي");
    if (role == QLatin1String("manager"))
        return QStringLiteral("مدير");
    if (role == QLatin1String("pharmacist"))
        return QStringLiteral("صيدلي");
    if (role == QLatin1String("cashier"))
        return QStringLiteral("كاشير");
    return QStringLiteral("—");
}

CatalogueList resultsIn(const CatalogueList& catalogue, const QString& query) {
    const QString key = query.trimmed().toLower();
    if (key.isEmpty())
        return {};
    const CatalogueList found = searchCatalogue(catalogue, key);
    // A list of exactly kMaxResults is returned whole; only a longer one is cut, keeping the order
    // the search gave.
    if (found.size() <= kMaxResults)
        return found;
    std::vector<CatalogueItemPtr> first;
    first.reserve(kMaxResults);
    for (qsizetype i = 0; i < kMaxResults; ++i)
        first.push_back(found.shared(i));
    return CatalogueList(std::move(first));
}

SimpleRowMetrics rowMetrics(int windowWidth) {
    if (windowWidth <= 1250)
        return {76, 9, 96};
    return {};
}

// This limit is wider than the one in rowMetrics: at 1280 the payment has its own row while the
// lines still use the default measures.
bool paymentOnOwnRow(int windowWidth) {
    return windowWidth <= 1300;
}

// The month is padded to two digits: March 2027 reads 03/2027.
QString expiryText(const QDate& date) {
    return QStringLiteral("%1/%2").arg(date.month(), 2, 10, QLatin1Char('0')).arg(date.year());
}

namespace {

// Answers null when the product is not in the catalogue. The pointer leads into the catalogue's
// items, so it must not be kept past the list it came from.
const CatalogueItem* simpleSellItemOf(const CatalogueList& catalogue, const QString& id) {
    for (const CatalogueItem& item : catalogue) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

SimpleSellLine simpleSellLineOf(const CartLine& line, const SimpleSellSources& s,
                                const SimpleSellInput& input) {
    SimpleSellLine row;
    row.productId = line.productId;
    row.productName = line.productName;
    const std::optional<std::int64_t> cost = s.unitCosts.value(line.productId);
    // A line whose product is missing from the catalogue still gets its name, quantity and prices
    // from the cart; only the stock, the expiry and the prescription and controlled marks stay at
    // their defaults.
    if (const CatalogueItem* item = simpleSellItemOf(s.catalogue, line.productId)) {
        row.prescription = item->requiresPrescription;
        row.controlled = item->isControlled;
        row.stockText =
            isolate(item->pack().formatShort(item->qtyOnHand)) + QStringLiteral(" بالمخزن");
        row.stockLevel = item->stockLevel;
        if (const auto flag = item->expiryFlag(s.today))
            row.expiryText = expiryText(flag->expiry);
    }
    if (cost)
        row.costText = QStringLiteral("شراء ") + Iqd::format(*cost);

    row.pack = line.pack();
    row.level = line.level;
    // With fewer than two pack levels there is nothing to switch between, and the labels below
    // leave out the unit name.
    const bool oneLevel = row.pack.levels().size() < 2;
    row.showUnitSwitch = !oneLevel;
    const QString unit = line.unitName().value_or(QString());
    row.qtyLabel = oneLevel ? QStringLiteral("العدد") : QStringLiteral("العدد · ") + unit;
    row.qtyText = Iqd::format(line.qty);

    const SimpleLineFigures f = figuresOf(line, cost);
    row.showPriceChip = s.canDiscount;
    // A discount takes the label first, whatever the pack; without one, a single-level pack gets
    // the plain sale price label and the others name the unit.
    row.priceLabel = f.hasDiscount ? QStringLiteral("خصم ") + QString::number(f.discountPercent) +
                                         QStringLiteral("%")
                     : oneLevel ? QStringLiteral("سعر البيع")
                                : QStringLiteral("سعر ال") + unit;
    row.priceText = Iqd::format(f.netUnitIqd);
    row.priceAlert = f.hasDiscount;
    row.totalText = Iqd::format(f.totalIqd);
    if (f.profitIqd) {
        // A line sold below its cost shows its profit below zero, in red.
        const Figure profit = figureOf(*f.profitIqd, {.signedTone = true, .tone = Tone::muted});
        row.profitText = QStringLiteral("ربح ") + profit.text;
        row.profitTone = profit.tone;
    } else {
        row.profitText = QStringLiteral("—");
    }
    row.flashed = input.flashId && *input.flashId == line.productId;
    return row;
}

SimpleSellResult simpleSellResultOf(const CatalogueItem& item, const QDate& today) {
    SimpleSellResult r;
    r.productId = item.id;
    r.name = item.name;
    r.form = item.dosageForm;
    r.prescription = item.requiresPrescription;
    r.controlled = item.isControlled;
    r.stockText = item.pack().formatShort(item.qtyOnHand);
    r.stockLevel = item.stockLevel;
    if (const auto flag = item.expiryFlag(today))
        r.expiryText = expiryText(flag->expiry);
    r.priceText = Iqd::format(item.defaultPriceIqd);
    return r;
}

}  // namespace

// Pure: the same sources and input give the same view, so it can be called again at any time
// without reading a provider.
SimpleSellView of(const SimpleSellSources& s, const SimpleSellInput& input) {
    SimpleSellView v;
    const CartState& cart = s.cart;

    const int open = static_cast<int>(s.bills.order.size());
    for (int i = 0; i < open; ++i) {
        const QString& id = s.bills.order[i];
        SimpleSellTab tab;
        tab.id = id;
        // The number is the position among the open bills, not part of the bill: when the first of
        // three goes, the other two become 1 and 2.
        tab.number = i + 1;
        tab.active = id == s.bills.activeId;
        // The active bill is counted from the live cart, the others from their parked copies; an
        // id without a parked copy counts as zero and shows no units.
        const std::int64_t units =
            tab.active ? cart.units()
                       : (s.bills.parked.contains(id) ? s.bills.parked.value(id).units() : 0);
        tab.label = QStringLiteral("فاتورة ") + QString::number(tab.number);
        if (units > 0)
            tab.unitsText = QStringLiteral("· ") + Iqd::format(units);
        tab.closable = open >= 2;
        v.tabs.append(tab);
    }
    v.canAddBill = open < Bills::kMaxBills;
    v.newBillTip = v.canAddBill ? QStringLiteral("فاتورة جديدة")
                                : QStringLiteral("بلغت الحد الأقصى من الفواتير المفتوحة");
    if (s.profile) {
        v.profileName = s.profile->fullName;
        v.roleLabel = roleLabel(s.profile->role);
    }

    // The rows and the empty flag both come from postingLines() and not from cart.lines, so
    // creating stays disabled when there is no line to post.
    const QList<CartLine> lines = cart.postingLines();
    v.empty = lines.isEmpty();
    for (const CartLine& line : lines)
        v.lines.append(simpleSellLineOf(line, s, input));

    v.partyIsCustomer = cart.customerId.has_value();
    v.credit = cart.paymentKind == PaymentKind::credit;
    v.partyHasName = cart.customerName && !cart.customerName->isEmpty();
    // The missing customer is judged by id, so the warning replaces the party text even if the
    // cart carries a name.
    if (cart.paymentKind != PaymentKind::cash && !cart.customerId) {
        v.partyWarn = true;
        v.partyText = QStringLiteral("البيع بالآجل يحتاج عميلاً");
    } else {
        v.partyText = v.partyHasName ? *cart.customerName : QStringLiteral("بيع نقدي");
    }
    v.summaryCount = Iqd::format(cart.units()) + QStringLiteral(" وحدة · ") +
                     Iqd::format(cart.lineCount()) + QStringLiteral(" مادة");
    if (s.totals.discountIqd > 0)
        v.summaryDiscount = QStringLiteral("خصم ") + Iqd::format(s.totals.discountIqd);
    v.totalText = Iqd::format(s.totals.totalIqd);
    v.posting = s.posting;
    v.createEnabled = !v.empty && !s.posting;

    v.query = input.query;
    v.showClear = !input.query.isEmpty();
    // The order matters: a blank query shows the hint even during the first load, and loading is
    // tested before searching, since a catalogue not yet there would wrongly read as no results.
    if (input.query.trimmed().isEmpty()) {
        v.results = SimpleSellView::Results::hint;
    } else if (s.catalogueFirstLoad) {
        v.results = SimpleSellView::Results::loading;
    } else {
        const CatalogueList found = resultsIn(s.catalogue, input.query);
        if (found.isEmpty()) {
            v.results = SimpleSellView::Results::none;
        } else {
            v.results = SimpleSellView::Results::list;
            for (const CatalogueItem& item : found)
                v.resultRows.append(simpleSellResultOf(item, s.today));
        }
    }
    return v;
}

}  // namespace simple_sell_view

// The listeners only report later changes, so the closing refresh() is what fills the first view.
SimpleSellViewHolder::SimpleSellViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<SimpleSellView>(SimpleSellView{}, parent), m_container(container) {
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(cartProvider, this, redraw);
    container.listen(billsProvider, this, redraw);
    container.listen(catalogueProvider, this, redraw);
    container.listen(cartTotalsProvider, this, redraw);
    container.listen(checkoutProvider, this, redraw);
    container.listen(cartAllocationsProvider, this, redraw);
    container.listen(canProvider(Permission::applyDiscount), this, redraw);
    container.listen(currentProfileProvider, this, redraw);
    refresh();
}

// The pending flash callback captures this, so it is cancelled before the holder goes.
SimpleSellViewHolder::~SimpleSellViewHolder() {
    if (m_flashTimer)
        m_flashTimer->cancel();
}

void SimpleSellViewHolder::refresh() {
    m_sources.cart = m_container.read(cartProvider).state();
    m_sources.bills = m_container.read(billsProvider).state();
    const auto catalogue = m_container.read(catalogueProvider);
    m_sources.catalogueFirstLoad = AsyncFirstLoad::isFirstLoad(catalogue);
    m_sources.catalogue = catalogue.valueOr(CatalogueList());
    m_sources.totals = m_container.read(cartTotalsProvider);
    m_sources.posting =
        std::holds_alternative<CheckoutPosting>(m_container.read(checkoutProvider).state());
    // Rebuilt from nothing on each refresh, so a product taken off the bill leaves no cost behind.
    m_sources.unitCosts.clear();
    for (const CartLine& line : m_sources.cart.lines)
        m_sources.unitCosts.insert(line.productId,
                                   m_container.read(lineUnitCostProvider(line.productId)));
    m_sources.canDiscount = m_container.read(canProvider(Permission::applyDiscount));
    m_sources.profile = m_container.read(currentProfileProvider).valueOr(std::nullopt);
    // Read anew each time, so the expiry flags follow the date at the latest refresh.
    m_sources.today = m_container.read(clockProvider)->now().date();
    setState(simple_sell_view::of(m_sources, m_input));
}

// Typing changes only the input, so the view is rebuilt from the cached sources; an unchanged text
// does nothing.
void SimpleSellViewHolder::setQuery(const QString& text) {
    if (m_input.query == text)
        return;
    m_input.query = text;
    setState(simple_sell_view::of(m_sources, m_input));
}

// Searches with the same resultsIn as the view, so Enter takes the first row on show. A blank
// query finds nothing and answers none, as does a catalogue still on its first load.
std::optional<QString> SimpleSellViewHolder::submit() {
    const CatalogueList found = simple_sell_view::resultsIn(m_sources.catalogue, m_input.query);
    if (found.isEmpty() || m_sources.catalogueFirstLoad)
        return std::nullopt;
    const QString id = found.at(0).id;
    add(id);
    return id;
}

// Does nothing, and keeps the search text, while the bills are not restored or when the product is
// not in the cached catalogue.
void SimpleSellViewHolder::add(const QString& productId) {
    if (!m_sources.bills.restored)
        return;
    const CatalogueItem* item = nullptr;
    for (const CatalogueItem& candidate : m_sources.catalogue) {
        if (candidate.id == productId) {
            item = &candidate;
            break;
        }
    }
    if (!item)
        return;
    // Copied because adding to the cart can run refresh(), which replaces m_sources.catalogue and
    // could leave the pointer dangling in the middle of the call.
    const CatalogueItem chosen = *item;
    m_input.query.clear();
    m_input.flashId = productId;
    // Without this, adding a second product during the first one's flash would let the older timer
    // end the new flash early.
    if (m_flashTimer)
        m_flashTimer->cancel();
    m_flashTimer =
        m_container.read(clockProvider)->callAfter(simple_sell_view::kFlashMs, this, [this] {
            m_input.flashId.reset();
            setState(simple_sell_view::of(m_sources, m_input));
        });
    // The cart's change rebuilds the view with the emptied search.
    m_container.read(cartProvider).addItem(chosen);
    // Draws the emptied search and the flash even if the cart did not notify.
    setState(simple_sell_view::of(m_sources, m_input));
}

// The bill actions leave the view alone; it changes when the bills or cart listener runs
// refresh().
void SimpleSellViewHolder::openBill() {
    m_container.read(billsProvider).openNew();
}

void SimpleSellViewHolder::switchTo(const QString& id) {
    m_container.read(billsProvider).switchTo(id);
}

void SimpleSellViewHolder::closeBill(const QString& id) {
    m_container.read(billsProvider).close(id);
}

// Everything the wait needs is a parameter of the coroutine, copied or moved into its frame,
// because this function can return before the answer arrives. The lambda captures nothing for the
// same reason.
void SimpleSellViewHolder::closeBillWhenSure(const QString& id, QCoro::Task<bool> sure) {
    auto run = [](QPointer<SimpleSellViewHolder> self, QString id,
                  QCoro::Task<bool> sure) -> QCoro::Task<> {
        const bool yes = co_await std::move(sure);
        // The holder may have been destroyed while the question was open, so it is checked only
        // after the wait.
        if (self && yes)
            self->closeBill(id);
    };
    run(this, id, std::move(sure));
}

CartState SimpleSellViewHolder::billOf(const QString& id) const {
    return m_container.read(billsProvider).billOf(id);
}

// Like the other line actions, this writes to the cart alone, and the row follows through the cart
// listener.
void SimpleSellViewHolder::increment(const QString& productId) {
    m_container.read(cartProvider).increment(productId);
}

void SimpleSellViewHolder::decrement(const QString& productId) {
    m_container.read(cartProvider).decrement(productId);
}

void SimpleSellViewHolder::setLevel(const QString& productId, PackLevel level) {
    m_container.read(cartProvider).setLevel(productId, level);
}

void SimpleSellViewHolder::remove(const QString& productId) {
    m_container.read(cartProvider).remove(productId);
}

void SimpleSellViewHolder::setCredit(bool credit) {
    m_container.read(cartProvider).setPaymentKind(credit ? PaymentKind::credit : PaymentKind::cash);
}

void SimpleSellViewHolder::chooseCash() {
    m_container.read(cartProvider).clearCustomer();
}

void SimpleSellViewHolder::applyCustomer(const std::optional<CustomerChoice>& choice) {
    applyCustomerChoice(m_container, choice);
}

}  // namespace velora
