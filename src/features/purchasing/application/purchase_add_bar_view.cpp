/*
 * Turns the catalogue, the shortages, the last box costs and the purchase form into what the add
 * bar shows, and carries the bar's actions back to the form. The free functions work on a plain
 * snapshot of the sources; the holder gathers that snapshot, and refresh() rebuilds the whole view
 * from it when a provider, the form, the query or the picker changes. Products reach the form
 * along two paths: a chosen catalogue item goes through addToDelivery(), while a product just
 * created waits in m_awaited until the catalogue holds it.
 */
#include "features/purchasing/application/purchase_add_bar_view.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/logger.h"
#include "data/catalogue/catalogue_providers.h"
#include "data/inventory/shortage_providers.h"
#include "data/pharmacy/pharmacy_profile_providers.h"
#include "data/purchasing/purchasing_providers.h"
#include "domain/catalogue/generic_aliases.h"
#include "domain/common/iqd.h"
#include "features/purchasing/application/buy_functions.h"
#include "features/purchasing/application/purchase_form.h"
#include "features/purchasing/application/purchase_form_provider.h"

#include <QPointer>
#include <QTimer>

namespace velora {

namespace purchase_add_bar_view {

PurchaseAddBarView of(const PurchaseAddBarSources& sources, const QString& query, bool open) {
    PurchaseAddBarView v;
    v.query = query;
    v.pickerOpen = open;
    v.onForm = sources.onForm;
    v.mayCreateProducts = sources.mayCreateProducts;
    // A closed picker gets no heading, rows or empty text, so the catalogue is not searched for
    // it.
    if (!open)
        return v;
    const QString key = GenericAliases::keyOf(query);
    const QList<PickerItem> all =
        buy_functions::pickerItems(sources.catalogue, sources.shortages, sources.lastBoxCosts, key);
    // A search keeps the first 8 rows and its heading counts the kept rows. Without a key the list
    // is the items that have a suggested quantity, and it is not capped.
    if (!key.isEmpty()) {
        v.items = all.mid(0, kSearchRows);
        v.heading =
            QStringLiteral("نتائج البحث (") + Iqd::format(v.items.size()) + QStringLiteral(")");
    } else {
        for (const PickerItem& item : all) {
            if (item.suggestedQty)
                v.items.append(item);
        }
        v.heading = QStringLiteral("مواد بحاجة إلى شراء");
    }
    if (v.items.isEmpty())
        v.emptyText = key.isEmpty() ? QStringLiteral("لا نواقص — اكتب اسم المادة أو امسح الباركود")
                                    : QStringLiteral("لا توجد نتائج — استخدم «مادة غير مسجّلة»");
    return v;
}

std::optional<CatalogueItem> firstMatch(const PurchaseAddBarSources& sources,
                                        const QString& query) {
    const QString key = GenericAliases::keyOf(query);
    if (key.isEmpty())
        return std::nullopt;
    const CatalogueList found =
        buy_functions::shortageFirst(sources.catalogue, sources.shortages, key);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

}  // namespace purchase_add_bar_view

PurchaseAddBarViewHolder::PurchaseAddBarViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<PurchaseAddBarView>(PurchaseAddBarView{}, parent), m_container(container) {
    auto redraw = [this](const auto&) { refresh(); };
    // A new catalogue may hold the awaited product, so placing it comes before the redraw.
    container.listen(catalogueProvider, this, [this](const auto&) {
        placeAwaited();
        refresh();
    });
    container.listen(shortagesProvider, this, redraw);
    container.listen(lastCostByProductProvider, this, redraw);
    container.listen(canProvider(Permission::manageProducts), this, redraw);
    auto& form = container.read(purchaseFormProvider);
    // Counted before the form is connected, so lines already on a kept draft are not taken for new
    // ones at the first change.
    m_lines = int(form.state().lines.size());
    connect(&form, &StateHolderBase::changed, this, [this] {
        // A line added from anywhere (a scan, the picker) closes the picker.
        const int lines = int(m_container.read(purchaseFormProvider).state().lines.size());
        // Going from 2 lines to 3 closes the picker; going from 3 to 2, or changing a quantity,
        // leaves it as it was. The count is stored either way, so the next addition is measured
        // from the current size.
        if (lines > m_lines)
            m_open = false;
        m_lines = lines;
        refresh();
    });
    refresh();
}

// A provider without a value leaves its list empty, so the bar can be drawn while others still
// load. Each value is named inside its if because `held` points into it.
PurchaseAddBarSources PurchaseAddBarViewHolder::sources() const {
    PurchaseAddBarSources s;
    if (const auto value = m_container.read(catalogueProvider);
        const auto* held = value.valueOrNull())
        s.catalogue = *held;
    if (const auto value = m_container.read(shortagesProvider);
        const auto* held = value.valueOrNull())
        s.shortages = *held;
    if (const auto value = m_container.read(lastCostByProductProvider);
        const auto* held = value.valueOrNull())
        s.lastBoxCosts = *held;
    for (const PurchaseDraftLine& line : m_container.read(purchaseFormProvider).state().lines) {
        // Two lines of the same product give one id.
        if (!s.onForm.contains(line.productId))
            s.onForm.append(line.productId);
    }
    s.mayCreateProducts = m_container.read(canProvider(Permission::manageProducts));
    return s;
}

void PurchaseAddBarViewHolder::refresh() {
    setState(purchase_add_bar_view::of(sources(), m_query, m_open));
}

void PurchaseAddBarViewHolder::setQuery(const QString& text) {
    m_query = text;
    m_open = true;
    refresh();
}

void PurchaseAddBarViewHolder::openPicker() {
    if (m_open)
        return;
    m_open = true;
    refresh();
}

void PurchaseAddBarViewHolder::closePicker() {
    if (!m_open)
        return;
    m_open = false;
    refresh();
}

void PurchaseAddBarViewHolder::submit() {
    if (const auto item = purchase_add_bar_view::firstMatch(sources(), m_query))
        addFromBar(*item);
}

void PurchaseAddBarViewHolder::pick(const QString& productId) {
    if (const auto item = itemOf(productId))
        addFromBar(*item);
}

std::optional<CatalogueItem> PurchaseAddBarViewHolder::itemOf(const QString& productId) const {
    const auto value = m_container.read(catalogueProvider);
    if (const auto* catalogue = value.valueOrNull())
        for (const CatalogueItem& item : *catalogue)
            if (item.id == productId)
                return item;
    return std::nullopt;
}

// The picker is closed here and not left to the form listener, because counting one more on a line
// already there adds no line and so would not close it.
void PurchaseAddBarViewHolder::addFromBar(const CatalogueItem& item) {
    m_query.clear();
    m_open = false;
    refresh();
    addToDelivery(item);
}

void PurchaseAddBarViewHolder::addToDelivery(const CatalogueItem& item) {
    if (m_container.read(purchaseFormProvider).countOneMore(item.id))
        return;
    // The last cost is read once; the product goes on the form when it is in.
    const int read = ++m_costReadSerial;
    // Shared with the callback, which may run inside listen() and again on later updates; the flag
    // makes the first settled value add the product, once.
    auto done = std::make_shared<bool>(false);
    m_costReads.emplace(
        read, m_container.listen(
                  lastPurchaseCostProvider(item.id),
                  [this, item, read, done](const AsyncValue<std::optional<UnitCost>>& value) {
                      if (*done || value.isLoading())
                          return;
                      *done = true;
                      std::optional<UnitCost> cost;
                      if (const auto* held = value.valueOrNull())
                          cost = *held;  // a failed read adds it without a quote
                      m_container.read(purchaseFormProvider).addProduct(item, cost);
                      // Erased from the event loop and not here: with fireImmediately the callback
                      // can run before emplace() has stored the subscription, and erasing a stored
                      // one now would destroy the callback while it is still running.
                      QTimer::singleShot(0, this, [this, read] { m_costReads.erase(read); });
                  },
                  ListenOptions{.fireImmediately = true}));
}

void PurchaseAddBarViewHolder::putOnDelivery(const QString& productId, std::int64_t costIqd) {
    // One product is awaited at a time; a second call replaces the first.
    m_awaited = Awaited{productId, costIqd, ++m_serial};
    const qint64 serial = m_serial;
    // 60 * 50 is 3000 ms. The serial ties the timer to its own call: if product A waits under 1
    // and B replaces it under 2, A's timer compares 2 with 1 and leaves B waiting.
    QTimer::singleShot(60 * 50, this, [this, serial] {
        if (m_awaited && m_awaited->serial == serial) {
            static const Logger log(QStringLiteral("purchases"));
            log.warning(QStringLiteral("Product ") + m_awaited->productId +
                        QStringLiteral(" never reached the catalogue; it was not put on the "
                                       "delivery"));
            m_awaited.reset();
        }
    });
    // The catalogue may hold the product already, so it is tried at once and not just on the next
    // update.
    placeAwaited();
}

void PurchaseAddBarViewHolder::placeAwaited() {
    if (!m_awaited)
        return;
    const auto catalogueValue = m_container.read(catalogueProvider);
    const auto* catalogue = catalogueValue.valueOrNull();
    if (!catalogue)
        return;
    for (const CatalogueItem& item : *catalogue) {
        if (item.id != m_awaited->productId)
            continue;
        const std::int64_t cost = m_awaited->costIqd;
        // Cleared before the form is touched, so a change that leads back here finds nothing to
        // place a second time.
        m_awaited.reset();
        // A typed cost of 2500 with 10 pieces to a strip becomes UnitCost{2500, 10}. Anything
        // below 1 counts as no typed cost, and the last purchase cost is read instead.
        if (cost >= 1)
            m_container.read(purchaseFormProvider)
                .addProduct(item, UnitCost{cost, item.pack().piecesPerStrip()});
        else
            addToDelivery(item);
        return;
    }
}

}  // namespace velora
