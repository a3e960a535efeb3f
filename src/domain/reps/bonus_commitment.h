#pragma once

#include "domain/catalogue/pack_config.h"
#include "domain/reps/cash_settlement.h"

#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// What a representative promised: free goods of the purchased product, or
// money.
enum class BonusKind { goods, cash };

namespace bonus_kind {
QString wire(BonusKind kind);   // "goods", "cash"
QString label(BonusKind kind);  // "عيني", "نقدي"
// "cash" reads as cash, any other text as goods.
BonusKind fromWire(const QString& wire);
}  // namespace bonus_kind

// The entries booked against a commitment. This system writes goodsIn,
// cashIn and writeOff; cancel and reversal come only from elsewhere.
enum class BonusEntryType { goodsIn, cashIn, writeOff, cancel, reversal };

namespace bonus_entry_type {
// "goods_in", "cash_in", "write_off", "cancel", "reversal".
QString wire(BonusEntryType type);
}  // namespace bonus_entry_type

// The age of an open commitment on a day.
enum class BonusAge { late, dueSoon, onTime };

namespace bonus_age {
QString label(BonusAge age);  // "متأخر", "يستحق قريباً", "في الموعد"
}  // namespace bonus_age

// Calendar days from `from` to `to` (negative when `to` is earlier). Counted
// on the calendar, never through instants, so a daylight-saving change in
// between costs no day.
std::int64_t bonusWholeDaysBetween(const QDate& from, const QDate& to);

// One commitment with what has been booked against it. A commitment row
// never records progress: the settled sums and the closing come from its
// entries, and everything below is derived from them.
struct BonusCommitment {
    QString id;
    QString repId;
    BonusKind kind = BonusKind::goods;
    std::optional<QString> sourceInvoiceId;
    std::optional<QString> sourceDocNo;
    std::optional<QString> productId;
    std::optional<QString> productName;
    std::optional<PackConfig> pack;
    std::optional<QString> repName;
    std::optional<QString> repCompany;
    std::int64_t promisedQty = 0;        // pieces
    std::int64_t promisedAmountIqd = 0;  // dinars
    std::int64_t settledQty = 0;
    std::int64_t settledAmountIqd = 0;
    std::optional<std::int64_t> basisQty;
    QDate promisedOn;
    std::optional<QDate> expectedBy;
    std::optional<QString> memo;
    std::optional<CashSettlement> cashSettlement;
    // A write_off or cancel entry exists.
    bool closedByDecision = false;

    bool isGoods() const { return kind == BonusKind::goods; }
    // Pieces (goods) or dinars (cash) still owed; 0 or negative when paid up
    // or overshot.
    std::int64_t remaining() const;
    bool isOpen() const { return remaining() >= 1 && !closedByDecision; }
    std::int64_t settled() const;
    std::int64_t promised() const;
    // settled / promised, not clamped; 1.0 when nothing was promised.
    double progress() const;
    // The pack's stock label of `pieces`, else the number and " قطعة".
    QString quantityLabel(std::int64_t pieces) const;
    // None for a commitment that is not open.
    std::optional<BonusAge> ageOn(const QDate& day) const;
    std::int64_t lateDaysOn(const QDate& day) const;

    friend bool operator==(const BonusCommitment&, const BonusCommitment&) = default;
};

// The figures of the bonus worklist over a list of commitments on a day.
struct BonusWorklistCounts {
    std::int64_t all = 0;
    std::int64_t late = 0;
    std::int64_t dueSoon = 0;
    std::int64_t goods = 0;
    std::int64_t cash = 0;
    std::int64_t reps = 0;
    std::int64_t owedPieces = 0;
    std::int64_t owedIqd = 0;

    static BonusWorklistCounts from(const QList<BonusCommitment>& commitments, const QDate& day);

    friend bool operator==(const BonusWorklistCounts&, const BonusWorklistCounts&) = default;
};

}  // namespace velora
