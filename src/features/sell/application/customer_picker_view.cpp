/*
 * Builds the searchable customer list with a debt label on each row, and puts the picked customer
 * on the bill. The holder keeps the last customer list and the search text; a change to either
 * runs refresh(), which rebuilds the whole view through the free functions. A picked id is looked
 * up in that kept list, and applyCustomerChoice carries the answer to the cart.
 */
#include "features/sell/application/customer_picker_view.h"

#include "core/providers/provider_container.h"
#include "data/parties/party_providers.h"
#include "domain/common/digits.h"
#include "domain/common/iqd.h"
#include "domain/common/matches_search.h"
#include "features/sell/application/cart_providers.h"

namespace velora {

namespace customer_picker_view {

DebtPill debtPill(std::int64_t debtIqd) {
    if (debtIqd >= 1)
        return {Iqd::format(debtIqd), Tone::danger};
    if (debtIqd == 0)
        return {QStringLiteral("مسدد"), Tone::ok};
    // Below zero the customer is in credit; the sign is flipped so that -2000 shows as 2000 after
    // the prefix.
    return {QStringLiteral("له ") + Iqd::format(-debtIqd), Tone::accent};
}

QList<CustomerSummary> matching(const QList<CustomerSummary>& customers, const QString& search) {
    // Phones are stored with western digits; a query typed with Arabic-Indic
    // ones would otherwise never meet them.
    const QString query = westernDigits(search.trimmed()).toLower();
    // A search of spaces alone trims to nothing and keeps the whole list.
    if (query.isEmpty())
        return customers;
    QList<CustomerSummary> out;
    for (const CustomerSummary& c : customers) {
        if (matchesSearch(query, {c.name, c.phone}))
            out << c;
    }
    return out;
}

CustomerPickerView of(const QList<CustomerSummary>& customers, const QString& search) {
    CustomerPickerView v;
    for (const CustomerSummary& c : matching(customers, search)) {
        // An empty phone becomes an absent one, so a row has a single form for "no phone".
        std::optional<QString> phone = c.phone;
        if (phone && phone->isEmpty())
            phone.reset();
        v.rows << CustomerPickerRow{c.id, c.name, phone, debtPill(c.debtIqd)};
    }
    if (v.rows.isEmpty()) {
        // Trimmed as in matching(): a blank search filters nothing, so no rows then means no
        // customers.
        v.none = search.trimmed().isEmpty()
                     ? QStringLiteral("لا يوجد عملاء — يُضافون من شاشة العملاء")
                     : QStringLiteral("لا توجد نتائج مطابقة");
    }
    return v;
}

}  // namespace customer_picker_view

CustomerPickerViewHolder::CustomerPickerViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<CustomerPickerView>(CustomerPickerView{}, parent), m_container(container) {
    container.listen(customerSummariesProvider, this, [this](const auto&) { refresh(); });
    refresh();
}

void CustomerPickerViewHolder::refresh() {
    const auto customers = m_container.read(customerSummariesProvider);
    const QList<CustomerSummary>* held = customers.valueOrNull();
    // A value that comes together with an error is dropped too.
    m_customers = held && !customers.hasError() ? *held : QList<CustomerSummary>{};
    setState(customer_picker_view::of(m_customers, m_search));
}

void CustomerPickerViewHolder::setSearch(const QString& text) {
    m_search = text;
    refresh();
}

// Searches the unfiltered list, so a customer hidden by the current search is still found.
std::optional<CustomerChoice> CustomerPickerViewHolder::choose(const QString& id) const {
    for (const CustomerSummary& c : m_customers) {
        if (c.id == id)
            return CustomerChoice{c.id, c.name};
    }
    return std::nullopt;
}

void applyCustomerChoice(ProviderContainer& container,
                         const std::optional<CustomerChoice>& choice) {
    if (!choice)
        return;
    Cart& cart = container.read(cartProvider);
    // No id stands for the cash option; a missing name is passed on as an empty string.
    if (!choice->id)
        cart.clearCustomer();
    else
        cart.setCustomer(*choice->id, choice->name.value_or(QString()));
}

}  // namespace velora
