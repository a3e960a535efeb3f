#pragma once

#include "core/providers/provider_subscription.h"
#include "core/providers/state_holder.h"
#include "data/inventory/shortage_repository.h"
#include "domain/catalogue/catalogue_list.h"
#include "kit/catalogue/picker_item.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>

namespace velora {

class ProviderContainer;

// What the add bar and its dropdown show.
struct PurchaseAddBarView {
    QString query;  // the text of the field
    bool pickerOpen = false;
    QString heading;
    QList<PickerItem> items;
    QStringList onForm;  // ids of the products already on the form
    // Shown instead of rows when there are none.
    std::optional<QString> emptyText;
    bool mayCreateProducts = false;

    friend bool operator==(const PurchaseAddBarView&, const PurchaseAddBarView&) = default;
};

struct PurchaseAddBarSources {
    CatalogueList catalogue;
    QList<ShortageRow> shortages;
    QHash<QString, std::int64_t> lastBoxCosts;
    QStringList onForm;
    bool mayCreateProducts = false;
};

namespace purchase_add_bar_view {

inline constexpr int kSearchRows = 8;

PurchaseAddBarView of(const PurchaseAddBarSources& sources, const QString& query, bool open);

// The product Enter adds: the first in shortage-first order; none for an
// empty key.
std::optional<CatalogueItem> firstMatch(const PurchaseAddBarSources& sources, const QString& query);

}  // namespace purchase_add_bar_view

// The add bar's state and actions: the query, the picker, and putting a
// product on the delivery.
class PurchaseAddBarViewHolder : public StateHolder<PurchaseAddBarView> {
public:
    explicit PurchaseAddBarViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    void setQuery(const QString& text);
    void openPicker();
    void closePicker();
    // Enter: adds the first match, if any.
    void submit();
    // A picker row.
    void pick(const QString& productId);
    // The catalogue's item of a product, none when it is gone.
    std::optional<CatalogueItem> itemOf(const QString& productId) const;
    // Counts one more on a matching line, else adds the product with its last
    // purchase cost.
    void addToDelivery(const CatalogueItem& item);
    // A product just created: once it reaches the catalogue (within 3 s) it
    // goes on the delivery at the cost typed in its form for one strip, else
    // at its last purchase cost.
    void putOnDelivery(const QString& productId, std::int64_t costIqd);

private:
    void refresh();
    PurchaseAddBarSources sources() const;
    void addFromBar(const CatalogueItem& item);

    ProviderContainer& m_container;
    QString m_query;
    bool m_open = false;
    int m_lines = 0;
    struct Awaited {
        QString productId;
        std::int64_t costIqd = 0;
        qint64 serial = 0;
    };
    std::optional<Awaited> m_awaited;
    qint64 m_serial = 0;
    int m_costReadSerial = 0;
    std::map<int, ProviderSubscription> m_costReads;
    void placeAwaited();
};

}  // namespace velora
