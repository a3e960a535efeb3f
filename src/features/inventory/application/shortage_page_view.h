#pragma once

#include "core/providers/provider_container.h"
#include "core/providers/provider_subscription.h"
#include "core/providers/state_holder.h"
#include "domain/catalogue/dosage_form.h"
#include "domain/inventory/shortage_row.h"
#include "domain/purchasing/purchase_records.h"
#include "kit/theme/tone.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace velora {

struct InventoryScanEvent;

// The glyph of a statistic or of the empty block.
enum class ShortageGlyph { alert, close, check, wallet };

struct ShortageStat {
    QString label;
    QString value;
    QString unit;
    Tone tone = Tone::plain;
    ShortageGlyph glyph = ShortageGlyph::alert;
    friend bool operator==(const ShortageStat&, const ShortageStat&) = default;
};

// One supplier chip; `filter` is what a tap filters by ("—" for the rows
// without a supplier), none for "كل المذاخر".
struct ShortageChip {
    std::optional<QString> filter;
    QString label;
    int count = 0;
    bool selected = false;
    friend bool operator==(const ShortageChip&, const ShortageChip&) = default;
};

struct ShortageEmpty {
    QString title;
    QString text;
    friend bool operator==(const ShortageEmpty&, const ShortageEmpty&) = default;
};

struct ShortageRowView {
    QString productId;
    QString name;
    QString detail;  // the form's label, " · " and the supplier or "بلا مذخر"
    DosageForm form = DosageForm::tablet;
    ShortageLevel level = ShortageLevel::out;
    QString stock;       // on hand, short form
    QString levelLabel;  // "نافد", "حرج", "منخفض"
    QString reorder;
    std::int64_t qty = 0;   // pieces
    std::int64_t step = 1;  // pieces of one order unit
    QString quantity;       // the stepper's text
    QString price;          // the last cost, or "—"
    QString total;
    bool chosen = false;
    friend bool operator==(const ShortageRowView&, const ShortageRowView&) = default;
};

// Everything the shortage page shows.
struct ShortageView {
    bool loading = false;
    QList<ShortageStat> stats;
    bool filterBar = false;  // only when there are rows
    QList<ShortageChip> chips;
    std::optional<ShortageEmpty> empty;  // instead of the table
    QList<ShortageRowView> rows;         // the visible rows
    bool allVisibleChosen = false;
    QString footerLine;  // "2 مادة محدّدة · 3 وحدة"
    QString footerCost;
    bool actionsEnabled = false;
    QString handOverLabel;
    friend bool operator==(const ShortageView&, const ShortageView&) = default;
};

struct ShortageSources {
    QList<ShortageRow> rows;
    bool loading = false;  // the first list has not come yet
    bool draftHasLines = false;
};

// What the person has chosen on the page; kept by product id, so it follows
// a product while the live list changes around it.
struct ShortageInput {
    QString search;
    QHash<QString, std::int64_t> overrides;  // pieces
    QSet<QString> selection;
    std::optional<QString> supplierFilter;  // a supplier name, or "—"
    std::optional<QStringList> scanMatch;
};

namespace shortage_view {

// The filter key of the rows without a supplier.
inline const QString kNoSupplier = QStringLiteral("—");

ShortageView of(const ShortageSources& sources, const ShortageInput& input);

// Pieces of one order unit: a box when the pack offers one, else a strip,
// else one piece.
std::int64_t stepOf(const ShortageRow& row);
// The override, else the suggestion rounded up to whole steps.
std::int64_t quantityOf(const ShortageRow& row, const ShortageInput& input);
// The rows that pass the supplier filter, then the scan match or the search.
QList<ShortageRow> visibleRows(const QList<ShortageRow>& rows, const ShortageInput& input);
// The chosen rows that are handed to the purchase form: in list order, with
// a quantity above 0 (a row stepped down to nothing orders nothing).
QList<PurchaseLineRecord> handOverRecords(const QList<ShortageRow>& rows,
                                          const ShortageInput& input);
// The supplier to set on the draft: when every handed row has one and the
// same supplier id.
std::optional<SupplierRow> handOverSupplier(const QList<ShortageRow>& rows,
                                            const ShortageInput& input);

}  // namespace shortage_view

// The shortage page's state: it follows the shortage list, the purchase
// draft and the stock-screen scans, keeps the search, the overrides, the
// selection and the filters, and hands the chosen rows to the purchase form.
class ShortagePageViewHolder : public StateHolder<ShortageView> {
    Q_OBJECT
public:
    explicit ShortagePageViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    const ShortageInput& input() const { return m_input; }

    // Typing drops the scan match.
    void setSearch(const QString& text);
    // A tapped chip: none clears the filter; the filter in force clears it too.
    void tapChip(const std::optional<QString>& filter);
    void toggle(const QString& productId);
    void toggleAllVisible();
    void stepDown(const QString& productId);
    void stepUp(const QString& productId);
    void clearSelection();
    // Hands the chosen rows to the purchase form and goes to the buy screen.
    void handOver();
    void onScan(const InventoryScanEvent& event);

private:
    ShortageSources read() const;
    void refresh();
    void setQuantity(const QString& productId, std::int64_t qty);
    std::optional<ShortageRow> rowOf(const QString& productId) const;

    ProviderContainer& m_container;
    ShortageInput m_input;
    ProviderSubscription m_rows;
    ProviderSubscription m_draft;
    ProviderSubscription m_scans;
};

}  // namespace velora
