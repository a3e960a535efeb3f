#pragma once

#include "core/providers/state_holder.h"
#include "domain/catalogue/catalogue_list.h"
#include "domain/catalogue/dosage_form.h"
#include "domain/catalogue/pack_config.h"
#include "domain/sale/cart_state.h"

#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

class ProviderContainer;

// What the phone sell screen reads: the active bill, its totals, the
// checkout, the right to discount and the selling catalogue. A catalogue
// still loading counts as empty.
struct PhoneSellSources {
    CartState cart;
    CartTotals totals;
    bool posting = false;
    bool canDiscount = false;
    CatalogueList catalogue;
    bool catalogueFirstLoad = false;
    QDate today;
    // Until the open bills are back from the device nothing goes on the bill.
    bool billsRestored = true;

    friend bool operator==(const PhoneSellSources&, const PhoneSellSources&) = default;
};

// One row of the search sheet.
struct PhoneResultRow {
    QString productId;
    QString name;
    DosageForm form = DosageForm::tablet;
    // "<stock> بالمخزن", then " · MM/yyyy" for an expired or expiring product.
    QString stockText;
    bool prescription = false;
    bool controlled = false;
    QString priceText;

    friend bool operator==(const PhoneResultRow&, const PhoneResultRow&) = default;
};

// One line card of the bill.
struct PhoneLineCard {
    QString productId;
    QString productName;
    DosageForm form = DosageForm::tablet;
    QString formLabel;
    bool prescription = false;
    bool controlled = false;
    QString qtyText;
    bool showUnitSwitch = false;
    PackLevel level = PackLevel::strip;
    QString netText;
    // "خصم 17%" in the danger colour, else the unit price "لل" the unit.
    QString caption;
    bool captionDanger = false;
    // The price block opens the price pad only for a person who may discount.
    bool priceTappable = false;

    friend bool operator==(const PhoneLineCard&, const PhoneLineCard&) = default;
};

struct PhoneSellView {
    QString query;
    // Open whenever the query is not empty, blanks included.
    bool sheetOpen = false;
    bool sheetLoading = false;
    QList<PhoneResultRow> results;
    bool noResults = false;
    bool cash = true;
    bool empty = true;
    QList<PhoneLineCard> lines;
    // "زبون نقدي" is highlighted while the bill has no customer.
    bool walkIn = true;
    QString customerText;
    QString totalText;
    bool checkoutEnabled = false;
    bool posting = false;

    friend bool operator==(const PhoneSellView&, const PhoneSellView&) = default;
};

// A line swiped off the bill, kept so that the notice can put it back.
struct RemovedLine {
    QString billId;
    CartLine line;
    qsizetype index = 0;

    friend bool operator==(const RemovedLine&, const RemovedLine&) = default;
};

namespace phone_sell_view {

inline constexpr qsizetype kResultCap = 40;

// The search over the whole selling catalogue (out of stock included), cut
// to its first 40; none for a blank query.
CatalogueList resultsIn(const CatalogueList& catalogue, const QString& query);
// The line's discount as a whole percent of its gross (halves away from 0).
std::int64_t discountPercent(const CartLine& line);
PhoneLineCard cardOf(const CartLine& line, bool canDiscount);
PhoneResultRow rowOf(const CatalogueItem& item, QDate today);
PhoneSellView of(const PhoneSellSources& sources, const QString& query);
// Whether a sideways drag of `dx` over a card `width` wide, let go at
// `velocity` px/s, takes the line off: past 40 % of the card, or flung
// faster than 700 px/s the way it was dragged.
bool swipeRemoves(qreal dx, qreal width, qreal velocity);
// Whether the undo of `removed` can still act on `cart`: the same bill,
// and the product not back on it.
bool canRestore(const RemovedLine& removed, const CartState& cart);
// The text of the notice after a swipe.
QString removedNotice(const CartLine& line);

}  // namespace phone_sell_view

// The phone sell screen's state: it follows the bill, its totals, the
// checkout, the discount right and the catalogue, keeps the search text, and
// holds the screen's actions on the bill.
class PhoneSellViewHolder : public StateHolder<PhoneSellView> {
    Q_OBJECT
public:
    explicit PhoneSellViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    void setQuery(const QString& text);
    void clearQuery() { setQuery(QString()); }
    // Enter in a search box: the first result goes on the bill; answers
    // false (and keeps the text) when there is none.
    bool submit();
    // A result row: the product at its default sale level, then the search
    // is emptied. False while the bill cannot take it.
    bool add(const QString& productId);
    void setPaymentKind(PaymentKind kind);
    void increment(const QString& productId);
    void decrement(const QString& productId);
    void setLevel(const QString& productId, PackLevel level);
    void walkIn();
    void chooseCustomer(const std::optional<QString>& id, const QString& name);
    // A swipe: the line goes at once; the answer puts it back (`restore`).
    std::optional<RemovedLine> swipeRemove(const QString& productId);
    // Puts a swiped line back where it was; nothing once the bill is another
    // one or holds the product again.
    bool restore(const RemovedLine& removed);

    const CartState& cart() const { return m_sources.cart; }

private:
    void refresh();

    ProviderContainer& m_container;
    PhoneSellSources m_sources;
    QString m_query;
    CatalogueList m_results;
};

}  // namespace velora
