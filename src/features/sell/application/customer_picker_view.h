#pragma once

#include "core/providers/state_holder.h"
#include "domain/parties/party_summaries.h"
#include "kit/theme/tone.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

class ProviderContainer;

// What the picker closes with: both fields absent for a cash sale, else the
// chosen customer.
struct CustomerChoice {
    std::optional<QString> id;
    std::optional<QString> name;

    friend bool operator==(const CustomerChoice&, const CustomerChoice&) = default;
};

struct DebtPill {
    QString text;
    Tone tone = Tone::ok;

    friend bool operator==(const DebtPill&, const DebtPill&) = default;
};

struct CustomerPickerRow {
    QString id;
    QString name;
    std::optional<QString> phone;
    DebtPill pill;

    friend bool operator==(const CustomerPickerRow&, const CustomerPickerRow&) = default;
};

struct CustomerPickerView {
    QList<CustomerPickerRow> rows;
    // Shown when no row is: nobody matches, or there are no customers.
    std::optional<QString> none;

    friend bool operator==(const CustomerPickerView&, const CustomerPickerView&) = default;
};

namespace customer_picker_view {

DebtPill debtPill(std::int64_t debtIqd);
// The customers whose name or phone holds the search, in the list's order;
// every one for a blank search. Digits typed in Arabic-Indic form match the
// stored western ones.
QList<CustomerSummary> matching(const QList<CustomerSummary>& customers, const QString& search);
CustomerPickerView of(const QList<CustomerSummary>& customers, const QString& search);

}  // namespace customer_picker_view

// The picker's state: the live customer list (empty while loading or after a
// failed read) and the search text.
class CustomerPickerViewHolder : public StateHolder<CustomerPickerView> {
public:
    explicit CustomerPickerViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    void setSearch(const QString& text);
    // The choice a row makes; none for an id no longer listed.
    std::optional<CustomerChoice> choose(const QString& id) const;

private:
    void refresh();

    ProviderContainer& m_container;
    QList<CustomerSummary> m_customers;
    QString m_search;
};

// What every caller does with the picker's answer: nothing for none, the
// cash option clears the bill's customer, a customer is set on it.
void applyCustomerChoice(ProviderContainer& container, const std::optional<CustomerChoice>& choice);

}  // namespace velora
