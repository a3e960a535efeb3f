/*
 * Derives the phone's sell screen from the cart, its totals, the checkout, the catalogue and the
 * search text, and passes the screen's actions on to the cart. The functions in phone_sell_view
 * build the cards, the result rows and the view from plain values. The holder listens to the
 * providers; refresh gathers their values in m_sources, keeps the search hits in m_results and
 * publishes the view. Edits such as increment only change the cart and rely on the cart listener
 * for the redraw. submit and add work on m_results, so only a product found by the current search
 * can be added.
 */
#include "features/sell/application/phone_sell_view.h"

#include "core/providers/async_first_load.h"
#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "data/catalogue/catalogue_providers.h"
#include "domain/catalogue/catalogue_search.h"
#include "domain/catalogue/form_catalogue.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "features/sell/application/bills.h"
#include "features/sell/application/cart_providers.h"
#include "features/sell/application/checkout.h"

#include <cmath>
#include <variant>
#include <vector>

namespace velora {

namespace phone_sell_view {

CatalogueList resultsIn(const CatalogueList& catalogue, const QString& query) {
    const QString key = query.trimmed().toLower();
    // Blank text finds nothing instead of listing the whole catalogue.
    if (key.isEmpty())
        return {};
    const CatalogueList found = searchCatalogue(catalogue, key);
    if (found.size() <= kResultCap)
        return found;
    // Keeps the first kResultCap hits in the order the search gave them, so the first hit, which
    // submit adds, is the same with or without the cap.
    std::vector<CatalogueItemPtr> first;
    first.reserve(std::size_t(kResultCap));
    for (qsizetype i = 0; i < kResultCap; ++i)
        first.push_back(found.shared(i));
    return CatalogueList(std::move(first));
}

std::int64_t discountPercent(const CartLine& line) {
    const std::int64_t gross = line.grossIqd();
    // A line worth nothing has no percentage, and dividing by its gross must be avoided.
    if (gross == 0)
        return 0;
    // Rounds to the nearest whole percent, halves away from zero: 125 off 1,000 is 12.5 and reads
    // 13.
    return std::llround(double(line.discountIqd) * 100.0 / double(gross));
}

PhoneLineCard cardOf(const CartLine& line, bool canDiscount) {
    PhoneLineCard card;
    card.productId = line.productId;
    card.productName = line.productName;
    card.form = line.dosageForm;
    card.formLabel = dosage_form::catalogue().entryOf(line.dosageForm).label();
    card.prescription = line.requiresPrescription;
    card.controlled = line.isControlled;
    card.qtyText = Iqd::format(line.qty);
    card.showUnitSwitch = line.pack().levels().size() >= 2;
    card.level = line.level;
    card.netText = Iqd::format(line.netIqd());
    // The caption has two uses: the discount's percentage when there is one, otherwise the price
    // of one unit, with a general word where the unit has no name.
    if (line.discountIqd > 0) {
        card.caption =
            QStringLiteral("خصم ") + QString::number(discountPercent(line)) + QStringLiteral("%");
        card.captionDanger = true;
    } else {
        card.caption = Iqd::format(line.unitPriceIqd) + QStringLiteral(" لل") +
                       line.unitName().value_or(QStringLiteral("وحدة"));
    }
    card.priceTappable = canDiscount;
    return card;
}

PhoneResultRow rowOf(const CatalogueItem& item, QDate today) {
    PhoneResultRow row;
    row.productId = item.id;
    row.name = item.name;
    row.form = item.dosageForm;
    row.stockText = item.pack().formatShort(item.qtyOnHand) + QStringLiteral(" بالمخزن");
    // The expiry month is added only when the item reports a flag for the given day.
    if (const auto flag = item.expiryFlag(today))
        row.stockText += QStringLiteral(" · ") + flag->expiry.toString(QStringLiteral("MM/yyyy"));
    row.prescription = item.requiresPrescription;
    row.controlled = item.isControlled;
    row.priceText = Iqd::format(item.defaultPriceIqd);
    return row;
}

PhoneSellView of(const PhoneSellSources& s, const QString& query) {
    PhoneSellView v;
    v.query = query;
    v.sheetOpen = !query.isEmpty();
    if (v.sheetOpen) {
        v.sheetLoading = s.catalogueFirstLoad;
        // During the first load neither rows nor noResults are set, so a catalogue that is still
        // loading does not look like a search without hits.
        if (!v.sheetLoading) {
            const CatalogueList found = resultsIn(s.catalogue, query);
            for (qsizetype i = 0; i < found.size(); ++i)
                v.results.append(rowOf(found[i], s.today));
            v.noResults = v.results.isEmpty();
        }
    }
    const CartState& cart = s.cart;
    // Any kind other than credit shows as cash.
    v.cash = cart.paymentKind != PaymentKind::credit;
    // The cards and the empty flag come from the same list, so an enabled checkout has at least
    // one card on the screen.
    const QList<CartLine> lines = cart.postingLines();
    v.empty = lines.isEmpty();
    for (const CartLine& line : lines)
        v.lines.append(cardOf(line, s.canDiscount));
    // This follows the customer's id and the text follows the name, so a customer with an id but
    // an empty name still gets the prompt to choose one.
    v.walkIn = !cart.customerId;
    v.customerText = cart.customerName && !cart.customerName->isEmpty()
                         ? *cart.customerName
                         : QStringLiteral("اختيار عميل");
    v.totalText = Iqd::format(s.totals.totalIqd);
    v.posting = s.posting;
    v.checkoutEnabled = !v.empty && !s.posting;
    return v;
}

bool swipeRemoves(qreal dx, qreal width, qreal velocity) {
    // Without this test a leftward velocity with no movement would pass the direction check below,
    // because 0 counts there as not rightward.
    if (dx == 0)
        return false;
    // Distance alone is enough from 40% of the width, so 160 on a card 400 wide. The width test
    // matters because with a width of 0 every drag would reach the limit.
    if (width > 0 && std::abs(dx) >= 0.4 * width)
        return true;
    // A fling counts only in the direction of the drag.
    return std::abs(velocity) > 700 && (velocity > 0) == (dx > 0);
}

bool canRestore(const RemovedLine& removed, const CartState& cart) {
    // The id keeps a line from returning to a different bill, and the lookup refuses when the
    // product has been added again in the meantime.
    return removed.billId == cart.id && !cart.lineOf(removed.line.productId);
}

QString removedNotice(const CartLine& line) {
    return QStringLiteral("أُزيل ") + isolate(line.productName) + QStringLiteral(" من الفاتورة");
}

}  // namespace phone_sell_view

PhoneSellViewHolder::PhoneSellViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<PhoneSellView>(PhoneSellView{}, parent), m_container(container) {
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(cartProvider, this, redraw);
    container.listen(cartTotalsProvider, this, redraw);
    container.listen(checkoutProvider, this, redraw);
    container.listen(canProvider(Permission::applyDiscount), this, redraw);
    // These two listeners may fail without stopping construction; refresh meets the same failure
    // when it reads them and fills in defaults.
    try {
        container.listen(catalogueProvider, this, redraw);
        container.listen(billsProvider, this, redraw);
    } catch (...) {
        // No open database: no catalogue and no stored bills.
    }
    refresh();
}

void PhoneSellViewHolder::refresh() {
    m_sources.cart = m_container.read(cartProvider).state();
    m_sources.totals = m_container.read(cartTotalsProvider);
    m_sources.posting =
        std::holds_alternative<CheckoutPosting>(m_container.read(checkoutProvider).state());
    m_sources.canDiscount = m_container.read(canProvider(Permission::applyDiscount));
    // The catalogue and the bills are read in separate blocks, so a failure of one does not keep
    // the other from being read.
    try {
        const auto catalogue = m_container.read(catalogueProvider);
        m_sources.catalogueFirstLoad = AsyncFirstLoad::isFirstLoad(catalogue);
        m_sources.catalogue = catalogue.valueOr(CatalogueList{});
    } catch (...) {
        // Must be false here, or an open search sheet would go on showing that it is loading.
        m_sources.catalogueFirstLoad = false;
        m_sources.catalogue = {};
    }
    try {
        m_sources.billsRestored = m_container.read(billsProvider).state().restored;
    } catch (...) {
        // With no stored bills to wait for, this counts as restored; otherwise add would refuse
        // every item.
        m_sources.billsRestored = true;
    }
    m_sources.today = m_container.read(clockProvider)->now().date();
    // The view holds only display rows, while add needs the catalogue items themselves. Both
    // searches use the same catalogue and text, so the items match the rows shown.
    m_results = phone_sell_view::resultsIn(m_sources.catalogue, m_query);
    setState(phone_sell_view::of(m_sources, m_query));
}

void PhoneSellViewHolder::setQuery(const QString& text) {
    // Unchanged text would only repeat the search and the redraw.
    if (text == m_query)
        return;
    m_query = text;
    refresh();
}

bool PhoneSellViewHolder::submit() {
    if (m_results.isEmpty())
        return false;
    return add(m_results.first().id);
}

bool PhoneSellViewHolder::add(const QString& productId) {
    // Nothing is added until the stored bills have been restored.
    if (!m_sources.billsRestored)
        return false;
    for (qsizetype i = 0; i < m_results.size(); ++i) {
        if (m_results[i].id == productId) {
            // A copy, because a refresh replaces m_results, and the cart's own change can set one
            // off while the item is still in use.
            const CatalogueItem item = m_results[i];
            m_container.read(cartProvider).addItem(item);
            // Emptying the query closes the sheet and replaces m_results, so the loop has to be
            // left straight afterwards.
            setQuery(QString());
            return true;
        }
    }
    return false;
}

void PhoneSellViewHolder::setPaymentKind(PaymentKind kind) {
    m_container.read(cartProvider).setPaymentKind(kind);
}

void PhoneSellViewHolder::increment(const QString& productId) {
    m_container.read(cartProvider).increment(productId);
}

void PhoneSellViewHolder::decrement(const QString& productId) {
    m_container.read(cartProvider).decrement(productId);
}

void PhoneSellViewHolder::setLevel(const QString& productId, PackLevel level) {
    m_container.read(cartProvider).setLevel(productId, level);
}

void PhoneSellViewHolder::walkIn() {
    m_container.read(cartProvider).clearCustomer();
}

void PhoneSellViewHolder::chooseCustomer(const std::optional<QString>& id, const QString& name) {
    Cart& cart = m_container.read(cartProvider);
    // No id means a walk-in sale, and the name is then ignored.
    if (id)
        cart.setCustomer(*id, name);
    else
        cart.clearCustomer();
}

std::optional<RemovedLine> PhoneSellViewHolder::swipeRemove(const QString& productId) {
    Cart& cart = m_container.read(cartProvider);
    // Copied before the removal, because the undo needs the line and its position as they were.
    const CartState before = cart.state();
    for (qsizetype i = 0; i < before.lines.size(); ++i) {
        if (before.lines[i].productId != productId)
            continue;
        // The cart may refuse, so the line is looked up again afterwards and an undo is offered
        // only for one that is really gone.
        cart.remove(productId);
        if (cart.state().lineOf(productId))
            return std::nullopt;  // a frozen bill keeps its lines
        return RemovedLine{before.id, before.lines[i], i};
    }
    return std::nullopt;
}

bool PhoneSellViewHolder::restore(const RemovedLine& removed) {
    Cart& cart = m_container.read(cartProvider);
    if (!phone_sell_view::canRestore(removed, cart.state()))
        return false;
    cart.restore(removed.line, removed.index);
    // Looks the line up instead of assuming success, so true means that it is back in the bill.
    return cart.state().lineOf(removed.line.productId) != nullptr;
}

}  // namespace velora
