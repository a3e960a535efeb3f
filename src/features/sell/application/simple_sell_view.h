#pragma once

#include "core/providers/state_holder.h"

#include <qcoro/qcorotask.h>
#include "domain/catalogue/catalogue_list.h"
#include "domain/catalogue/pack_config.h"
#include "domain/sale/cart_state.h"
#include "domain/session/profile.h"
#include "features/sell/application/bills.h"
#include "features/sell/application/customer_picker_view.h"
#include "kit/theme/tone.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace velora {

class ClockTimer;
class ProviderContainer;

// What the simple sell screen reads: the active bill and the open bills, the
// selling catalogue (empty while it has no value), the totals, the checkout,
// each line's unit cost from the allocation preview and the person at the
// till. A value still loading counts as not granted or unknown.
struct SimpleSellSources {
    CartState cart;
    BillsState bills;
    CatalogueList catalogue;
    bool catalogueFirstLoad = false;
    CartTotals totals;
    bool posting = false;
    // By product id; absent or none while no allocation is known.
    QHash<QString, std::optional<std::int64_t>> unitCosts;
    bool canDiscount = false;
    std::optional<Profile> profile;
    QDate today;
};

// What the person has typed and what was just added from the results.
struct SimpleSellInput {
    QString query;
    std::optional<QString> flashId;
};

struct SimpleSellTab {
    QString id;
    int number = 0;
    bool active = false;
    QString label;      // "فاتورة <n>"
    QString unitsText;  // "· <units>", empty for a bill without units
    bool closable = false;

    friend bool operator==(const SimpleSellTab&, const SimpleSellTab&) = default;
};

// A line's figures as it will be posted.
struct SimpleLineFigures {
    std::int64_t totalIqd = 0;
    std::int64_t netUnitIqd = 0;
    std::int64_t discountPercent = 0;
    bool hasDiscount = false;
    std::optional<std::int64_t> profitIqd;

    friend bool operator==(const SimpleLineFigures&, const SimpleLineFigures&) = default;
};

struct SimpleSellLine {
    QString productId;
    QString productName;
    // Badges from the selling catalogue; all off when the product is not in it.
    bool prescription = false;
    bool controlled = false;
    std::optional<QString> stockText;
    StockLevel stockLevel = StockLevel::out;
    std::optional<QString> expiryText;
    std::optional<QString> costText;

    bool showUnitSwitch = false;
    PackConfig pack{DosageForm::tablet};
    PackLevel level = PackLevel::strip;
    QString qtyLabel;
    QString qtyText;
    bool showPriceChip = false;
    QString priceLabel;
    QString priceText;
    bool priceAlert = false;
    QString totalText;
    QString profitText;
    // A loss in the danger tone, a gain in the success tone.
    Tone profitTone = Tone::muted;
    bool flashed = false;

    friend bool operator==(const SimpleSellLine&, const SimpleSellLine&) = default;
};

struct SimpleSellResult {
    QString productId;
    QString name;
    DosageForm form = DosageForm::tablet;
    bool prescription = false;
    bool controlled = false;
    QString stockText;
    StockLevel stockLevel = StockLevel::out;
    std::optional<QString> expiryText;
    QString priceText;

    friend bool operator==(const SimpleSellResult&, const SimpleSellResult&) = default;
};

// The measures of a line row by window width: compact at 1250 or less.
struct SimpleRowMetrics {
    int chipWidth = 92;
    int chipPadding = 12;
    int totalWidth = 118;

    friend bool operator==(const SimpleRowMetrics&, const SimpleRowMetrics&) = default;
};

struct SimpleSellView {
    QList<SimpleSellTab> tabs;
    bool canAddBill = true;
    QString newBillTip;
    std::optional<QString> profileName;
    QString roleLabel;

    bool empty = true;
    QList<SimpleSellLine> lines;

    bool partyIsCustomer = false;
    QString partyText;
    bool partyWarn = false;
    bool partyHasName = false;
    bool credit = false;
    QString summaryCount;
    std::optional<QString> summaryDiscount;
    QString totalText;
    bool createEnabled = false;
    bool posting = false;

    QString query;
    bool showClear = false;
    enum class Results { hint, loading, none, list };
    Results results = Results::hint;
    QList<SimpleSellResult> resultRows;

    friend bool operator==(const SimpleSellView&, const SimpleSellView&) = default;
};

namespace simple_sell_view {

inline constexpr int kMaxResults = 40;
inline constexpr std::int64_t kFlashMs = 700;

// total = q × p − d; net unit = total ÷ q (truncated; p for q = 0); the
// discount percent d × 100 ÷ (q × p) rounded, halves away from zero;
// profit = total − q × c when the cost is known.
SimpleLineFigures figuresOf(const CartLine& line, std::optional<std::int64_t> unitCostIqd);
QString roleLabel(const QString& role);
// The first results of a query (trimmed, lower-cased), in search order;
// nothing for a blank query.
CatalogueList resultsIn(const CatalogueList& catalogue, const QString& query);
SimpleRowMetrics rowMetrics(int windowWidth);
// At 1300 or less the payment choice takes a row of its own.
bool paymentOnOwnRow(int windowWidth);
// An expiry as "MM/yyyy".
QString expiryText(const QDate& date);

SimpleSellView of(const SimpleSellSources& sources, const SimpleSellInput& input);

}  // namespace simple_sell_view

// The simple sell screen's state: follows the bill, the open bills, the
// catalogue, the totals, the checkout, the line costs and the person, keeps
// the search text and the line just added, and holds the screen's actions on
// the bill. Closing a bill asks nothing here: the screen asks first.
class SimpleSellViewHolder : public StateHolder<SimpleSellView> {
    Q_OBJECT
public:
    explicit SimpleSellViewHolder(ProviderContainer& container, QObject* parent = nullptr);
    ~SimpleSellViewHolder() override;

    void setQuery(const QString& text);
    // Enter in the search: adds the first result and answers its id; with no
    // result nothing happens and the text stays.
    std::optional<QString> submit();
    // Adds a product from the results (or by Enter): one unit at its default
    // level; the search is emptied and the line flashes for a moment.
    // Nothing before the open bills are back.
    void add(const QString& productId);

    void openBill();
    void switchTo(const QString& id);
    void closeBill(const QString& id);
    // Closes the bill once the question about its lines answers yes.
    void closeBillWhenSure(const QString& id, QCoro::Task<bool> sure);
    CartState billOf(const QString& id) const;

    void increment(const QString& productId);
    void decrement(const QString& productId);
    void setLevel(const QString& productId, PackLevel level);
    void remove(const QString& productId);
    void setCredit(bool credit);
    // The party choice "نقد": the bill loses its customer.
    void chooseCash();
    void applyCustomer(const std::optional<CustomerChoice>& choice);

    const SimpleSellSources& sources() const { return m_sources; }
    const SimpleSellInput& input() const { return m_input; }

private:
    void refresh();

    ProviderContainer& m_container;
    SimpleSellSources m_sources;
    SimpleSellInput m_input;
    std::unique_ptr<ClockTimer> m_flashTimer;
};

}  // namespace velora
