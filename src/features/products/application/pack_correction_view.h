#pragma once

#include "core/providers/state_holder.h"
#include "data/catalogue/pack_correction_types.h"
#include "domain/catalogue/pack_restate.h"
#include "domain/session/posting_gate.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace velora {

// What the pack-correction sheet derives from what is typed, recomputed on
// every change. A field that does not parse counts as 0.
namespace pack_correction_view {

// For a pack sold by the strip: "لا ينقسم على عدد الأشرطة (3)" when both
// counts are above 1 and the pieces do not divide by the strips.
std::optional<QString> countsProblem(const PackConfig& current, const QString& count,
                                     const QString& pieces);
// The pack typed, or none (count 0 or less, or a counts problem).
std::optional<PackConfig> typedPack(const PackProduct& product, const QString& count,
                                    const QString& pieces);
// Both exist with the same pieces per box and per strip.
bool sameAsNow(const std::optional<PackConfig>& next, const PackConfig& current);

// The loose pieces a holding keeps: its restated count modulo the new strip.
std::int64_t loosePieces(const PackHolding& holding, const PackConfig& current,
                         const PackConfig& next);
// Whole strips of the new pack typed for the holding, then its loose pieces.
std::int64_t newCount(const QString& field, const PackHolding& holding, const PackConfig& current,
                      const PackConfig& next);
// The strips proposed for the holding's field, as plain digits.
QString proposedText(const PackHolding& holding, const PackConfig& current, const PackConfig& next);

// "علبة = 3 شريط × 10 حبة", "بلا علبة ولا أشرطة", ...
QString describe(const PackConfig& pack);
struct UnitChip {
    QString unit;
    std::int64_t count = 0;
    QString other;
    friend bool operator==(const UnitChip&, const UnitChip&) = default;
};
QList<UnitChip> unitChips(const PackConfig& pack);

// "1 علبة + 2 شريط + 5 حبة", or "0".
QString oldContainers(std::int64_t pieces, const PackConfig& pack);
// "25 حبة" (or strips, for a pack sold by the strip of one piece each).
QString oldPieces(std::int64_t pieces, const PackConfig& pack);
// The unit a holding's new count and cost are written in.
QString newUnit(const PackConfig& next);
// The bold line of a holding: batch, expiry (month/year) and warehouse.
QString holdingTitle(const PackHolding& holding);

// Per batch: the old cost spread over the batch's new total, rounded half up
// (the old cost when the total is below 1 or unchanged). `counts` maps a
// holding's key to its new count.
QHash<QString, std::int64_t> newCosts(const QList<PackHolding>& holdings,
                                      const QHash<QString, std::int64_t>& counts);

// The lines of the price note, the closing line included; empty when no
// shown price changes.
QStringList priceNote(const PackProduct& product, const PackConfig& next,
                      const ProposedPrices& proposed);

}  // namespace pack_correction_view

class ProviderContainer;

// What the pack correction shows of its reads and its correction.
struct PackCorrectionState {
    bool busy = false;             // the correction runs
    std::optional<QString> error;  // the last refusal, as the backend words it

    friend bool operator==(const PackCorrectionState&, const PackCorrectionState&) = default;
};

// The pack correction's state: the product with its holdings as read, and
// the correction itself. A stale answer reads them again.
class PackCorrectionViewHolder : public StateHolder<PackCorrectionState> {
    Q_OBJECT
public:
    PackCorrectionViewHolder(ProviderContainer& container, QString productId,
                             QObject* parent = nullptr);

    // The product and its holdings are read for the first time.
    bool loading() const { return !m_loaded; }
    // None while loading, or when the product could not be read.
    const std::optional<PackProduct>& product() const { return m_product; }
    const QList<PackHolding>& holdings() const { return m_holdings; }

    void correct(PostingContext posting, QHash<QString, std::int64_t> counts, ProposedPrices prices,
                 PackCorrectionReason reason, PackConfig next);

signals:
    // The product and its holdings were read; `first` the first time the
    // product is known.
    void loaded(bool first);
    void corrected(const QString& message);

private:
    void load();

    ProviderContainer& m_container;
    QString m_productId;
    bool m_loaded = false;
    std::optional<PackProduct> m_product;
    QList<PackHolding> m_holdings;
};

}  // namespace velora
