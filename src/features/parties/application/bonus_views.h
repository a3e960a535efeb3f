#pragma once

#include "domain/parties/rep.h"
#include "domain/reps/bonus_commitment.h"
#include "domain/reps/cash_settlement.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <exception>
#include <optional>

namespace velora {

namespace bonus_views {

// "05/03/2025": the day and the month zero-padded, then the year.
QString shortDate(const QDate& day);

// What a failed save shows: a refusal's own message, else
// "تعذّر الحفظ — خطأ غير متوقّع. أعد المحاولة".
QString failureText(std::exception_ptr failure);

// "لا يمكن الترحيل الآن — لا توجد جلسة مفتوحة"
QString gateClosedText();

}  // namespace bonus_views

// ---- Cash bonus settlement -----------------------------------------------

enum class CashBonusNote { none, drawer, outside };

struct CashBonusInput {
    QString amount;
    CashSettlement settlement = CashSettlement::offInvoice;
    bool busy = false;
    std::optional<QString> error;
};

struct CashBonusView {
    std::optional<QString> subtitle;  // the representative's label
    QString hint;                     // "بذمته 1,000,000 د.ع"
    std::int64_t amountIqd = 0;
    bool amountError = false;  // above the remainder
    bool saveEnabled = false;
    CashBonusNote note = CashBonusNote::none;
    std::optional<QString> remainNote;  // "سيبقى بذمته 750,000 د.ع."
    std::optional<QString> error;
    bool busy = false;
    bool cancelEnabled = true;

    friend bool operator==(const CashBonusView&, const CashBonusView&) = default;
};

namespace cash_bonus_view {
// The whole remainder and the commitment's own settlement (offInvoice when it
// has none).
CashBonusInput start(const BonusCommitment& commitment);
CashBonusView of(const BonusCommitment& commitment, const QList<Rep>& reps,
                 const CashBonusInput& input);
QString noteText(CashBonusNote note);
}  // namespace cash_bonus_view

// ---- Receiving bonus goods -----------------------------------------------

struct ReceiveBonusLine {
    bool ticked = false;
    std::int64_t quantity = 0;
    QString batch;
    QString expiryText;  // as typed; read by readExpiry
};

struct ReceiveBonusInput {
    std::optional<QString> repId;        // the user's choice
    std::optional<QString> openedRepId;  // the representative it was opened for
    std::optional<QString> openedCommitmentId;
    QHash<QString, ReceiveBonusLine> lines;  // by commitment id
    bool busy = false;
    std::optional<QString> error;
};

struct ReceiveBonusCard {
    QString commitmentId;
    QString productName;
    QString detail;  // "بذمته 5 قطعة · وصل 2 قطعة من 7 قطعة سابقاً · وُعد 05/03/2025"
    bool ticked = false;
    std::int64_t quantity = 0;
    std::int64_t maximum = 0;
    std::optional<QString> unit;  // the pack's piece name
    QString batch;
    bool batchError = false;
    QString expiryText;
    std::optional<QDate> expiry;
    bool expiryError = false;
    std::optional<QString> refusal;
    std::optional<QString> remainLine;  // "سيبقى بذمته 3 قطعة" while no refusal

    friend bool operator==(const ReceiveBonusCard&, const ReceiveBonusCard&) = default;
};

struct ReceiveBonusView {
    std::optional<QString> repId;  // the current representative, when active
    QList<Rep> reps;               // the choice
    QList<ReceiveBonusCard> cards;
    bool emptyShown = false;  // "لا توجد ذمة عينية مفتوحة على هذا المندوب."
    bool confirmEnabled = false;
    bool busy = false;
    bool cancelEnabled = true;
    std::optional<QString> error;

    friend bool operator==(const ReceiveBonusView&, const ReceiveBonusView&) = default;
};

namespace receive_bonus_view {
// The representative whose commitments are shown: the choice, else the one it
// was opened for, else the first active one.
std::optional<QString> currentRepId(const ReceiveBonusInput& input, const QList<Rep>& activeReps);
// The open goods commitments of the list, in its order.
QList<BonusCommitment> listed(const QList<BonusCommitment>& commitments);
// Makes the missing lines: the whole remainder, ticked only for the commitment
// it was opened for.
void fillLines(ReceiveBonusInput& input, const QList<BonusCommitment>& listedCommitments);
// A typed quantity clamped to 0..maximum (blank or unreadable is 0).
std::int64_t clampQuantity(const QString& typed, std::int64_t maximum);
// The month of a typed expiry. A representative's slip often writes the month
// and a four-digit year apart with "-" or "." ("03-2027", "3.2027"); those
// are read as "03/2027" here, and everything else goes to the buy fields' one
// parser as typed (where "3-26" stays unreadable).
std::optional<QDate> readExpiry(const QString& typed);
// "03/2027": what the month picker writes into the field.
QString expiryText(const QDate& month);
ReceiveBonusView of(const ReceiveBonusInput& input, const QList<Rep>& activeReps,
                    const QList<BonusCommitment>& commitments, std::int64_t minimumShelfDays,
                    const QDate& today);
}  // namespace receive_bonus_view

// ---- Bonus worklist --------------------------------------------------------

enum class BonusFilter { all, late, dueSoon, cash, goods };
enum class BonusGrouping { rep, product };

struct BonusWorklistInput {
    BonusFilter filter = BonusFilter::all;
    BonusGrouping grouping = BonusGrouping::rep;
    QString search;
    QSet<QString> collapsed;
};

struct BonusStat {
    QString label;
    QString value;
    QString unit;
    bool warn = false;
    friend bool operator==(const BonusStat&, const BonusStat&) = default;
};

struct BonusChip {
    BonusFilter filter = BonusFilter::all;
    QString label;  // "متأخر 2"
    bool selected = false;
    friend bool operator==(const BonusChip&, const BonusChip&) = default;
};

struct BonusDueBadge {
    BonusAge age = BonusAge::onTime;
    QString date;    // "05/03/2025" or "بلا موعد"
    QString status;  // "—", "متأخر 3 يوم", "يستحق قريباً", "في الموعد"
    std::optional<QString> deferred;  // "أُجّل ×2"
    friend bool operator==(const BonusDueBadge&, const BonusDueBadge&) = default;
};

struct BonusWorklistRow {
    QString commitmentId;
    bool goods = true;
    QString title;
    std::optional<QString> subtitle;
    QString owed;
    std::optional<QString> progressText;  // "وصل 2 من 7"
    std::optional<double> progress;       // 0..1, with the text
    QString list;                         // doc number or "بلا قائمة"
    QString promised;                     // "وُعد 05/03/2025"
    BonusDueBadge badge;
    bool writeOffShown = false;
    friend bool operator==(const BonusWorklistRow&, const BonusWorklistRow&) = default;
};

struct BonusWorklistGroup {
    QString key;
    QString label;
    QString count;  // "2 التزام"
    bool collapsed = false;
    QList<BonusWorklistRow> rows;  // empty while collapsed
    friend bool operator==(const BonusWorklistGroup&, const BonusWorklistGroup&) = default;
};

struct BonusWorklistView {
    QList<BonusStat> stats;
    bool barsShown = false;
    QList<BonusChip> chips;
    QList<BonusWorklistGroup> groups;
    std::optional<QString> emptySubtitle;  // set when nothing is listed
    friend bool operator==(const BonusWorklistView&, const BonusWorklistView&) = default;
};

namespace bonus_worklist_view {
BonusWorklistView of(const QList<BonusCommitment>& open, const BonusWorklistCounts& counts,
                     const std::optional<QDate>& today, const QList<Rep>& reps, bool mayWriteOff,
                     const BonusWorklistInput& input);
BonusDueBadge badge(const BonusCommitment& commitment, const std::optional<QDate>& today);
// The confirmation of a write-off: what it closes, by its remainder.
QString writeOffMessage(const BonusCommitment& commitment);
}  // namespace bonus_worklist_view

}  // namespace velora
