#pragma once

#include "core/providers/state_holder.h"
#include "domain/catalogue/dosage_form.h"
#include "domain/reports/stock_flow_month.h"
#include "domain/reports/stock_position.h"
#include "kit/theme/tone.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

class ProviderContainer;

// The orders of the idle table.
enum class StockValueSort { capital, reason, expiry, action, name };

// One line of the summary card: the label with its note on one side, the
// value with its own note on the other.
struct StockValueLine {
    QString label;
    QString value;
    QString note;
    QString valueNote;
    Tone valueTone = Tone::plain;
    Tone valueNoteTone = Tone::muted;

    friend bool operator==(const StockValueLine&, const StockValueLine&) = default;
};

// One month of the flow card, oldest first.
struct StockFlowBucket {
    QString label;  // "كانون٢" … "كانون١"
    std::int64_t buy = 0;
    std::int64_t sell = 0;
    QString tag;  // "لا حركة", "شراء أكثر", "بيع أكثر"
    Tone tagTone = Tone::muted;

    friend bool operator==(const StockFlowBucket&, const StockFlowBucket&) = default;
};

// One row of the idle table, its texts ready to lay out.
struct IdleRowView {
    QString productId;
    QString name;
    DosageForm form = DosageForm::tablet;
    QString stock;  // the stock, " · ", the supplier or "—"
    QString reasonChip;
    Tone reasonTone = Tone::muted;  // warn: never sold or stopped 90 days or more
    QString reasonLine;
    QString expiry;  // "—" without an expiry
    Tone expiryTone = Tone::plain;
    QString expiryLine;
    Tone expiryLineTone = Tone::muted;
    QString value;
    QString action;
    Tone actionTone = Tone::muted;

    friend bool operator==(const IdleRowView&, const IdleRowView&) = default;
};

// Everything the stock value page shows below its header and health card.
struct StockValueView {
    // Capital: cost C, sale V and the latent profit V − C.
    std::int64_t atCost = 0;
    std::int64_t atSale = 0;
    std::int64_t latent = 0;
    QString units;  // U + " وحدة"
    QString costText;
    QString saleText;
    QString latentText;
    QList<StockValueLine> summary;
    QString monthsLabel;
    QList<StockFlowBucket> flow;

    // Idle products: the rows after the search and sort, the idle capital of
    // the whole warehouse, and what the card says in the table's place.
    enum class IdleStage { loading, table, empty, failed };
    IdleStage idleStage = IdleStage::loading;
    QList<IdleRowView> idle;
    std::int64_t idleCapital = 0;
    QString idleCount;  // "3 مادة · 120,000 د.ع مجمّدة"
    QString emptyTitle;
    QString emptyText;

    friend bool operator==(const StockValueView&, const StockValueView&) = default;
};

struct StockValueInput {
    std::int64_t threshold = 60;  // 30, 60 or 90 days
    StockValueSort sort = StockValueSort::capital;
    QString search;
};

namespace stock_value_view {

// Never sold, or no expiry: counted as this many days.
inline constexpr std::int64_t kNoDays = 1073741824;

const QList<StockValueSort>& sorts();
// "ترتيب: القيمة" …
QString sortLabel(StockValueSort sort);
// "لا توجد بيانات", "الشهر الماضي", "آخر شهرين", "آخر 3 أشهر", "آخر 11 شهراً".
QString monthsLabel(int months);
// "كانون٢" for January … "كانون١" for December.
QString monthName(int month);
// The idle positions for the threshold whose name holds the trimmed,
// lower-cased search, in the sort's order.
QList<StockPosition> idleOf(const QList<StockPosition>& positions, const StockValueInput& input);

// `positions` none while they load for the first time; `registered` none
// while unknown.
StockValueView of(const std::optional<QList<StockPosition>>& positions,
                  const QList<StockFlowMonth>& flow, std::optional<std::int64_t> registered,
                  const StockValueInput& input);

}  // namespace stock_value_view

// The stock value page's state: it listens to the positions, the flow and
// the registered count, keeps the threshold, sort and search, and recomputes
// the view.
class StockValueViewHolder : public StateHolder<StockValueView> {
    Q_OBJECT
public:
    explicit StockValueViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    const StockValueInput& input() const { return m_input; }
    void setThreshold(std::int64_t days);
    void setSort(StockValueSort sort);
    void setSearch(const QString& text);

private:
    void refresh();

    ProviderContainer& m_container;
    StockValueInput m_input;
};

}  // namespace velora
