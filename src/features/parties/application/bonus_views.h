#pragma once

#include "core/providers/state_holder.h"
#include "domain/parties/rep.h"
#include "domain/reps/bonus_commitment.h"
#include "domain/reps/cash_settlement.h"
#include "domain/session/posting_gate.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <exception>
#include <optional>

namespace velora {

class ProviderContainer;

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
    bool saved = false;  // the dialog closes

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

// The cash bonus dialog's state: the amount and settlement chosen, and the
// save. One entry id for every try of the dialog, so a retry after a lost
// answer cannot book the money twice.
class CashBonusViewHolder : public StateHolder<CashBonusView> {
    Q_OBJECT
public:
    CashBonusViewHolder(ProviderContainer& container, BonusCommitment commitment,
                        QObject* parent = nullptr);

    const CashBonusInput& input() const { return m_in; }
    void setAmount(const QString& amount);
    void setSettlement(CashSettlement settlement);
    void save();

private:
    void publish();

    ProviderContainer& m_container;
    BonusCommitment m_commitment;
    QString m_entryId;
    CashBonusInput m_in;
    bool m_saved = false;
};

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
    // Each field in error has the line that says what it needs.
    std::optional<QString> batchError;
    QString expiryText;
    std::optional<QDate> expiry;
    std::optional<QString> expiryError;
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
    std::optional<QString> postedDocNo;  // posted: the dialog closes with it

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

// The bonus receipt dialog's state: the representative, the lines ticked and
// typed, and the posting. One receipt id for every try of the dialog: a retry
// after a lost answer is answered with the receipt already posted.
class ReceiveBonusViewHolder : public StateHolder<ReceiveBonusView> {
    Q_OBJECT
public:
    ReceiveBonusViewHolder(ProviderContainer& container, std::optional<QString> repId,
                           std::optional<QString> commitmentId, QObject* parent = nullptr);

    const ReceiveBonusInput& input() const { return m_in; }
    void setQuantity(const QString& commitmentId, std::int64_t quantity);
    void setBatch(const QString& commitmentId, const QString& batch);
    void setExpiryText(const QString& commitmentId, const QString& text);
    void toggle(const QString& commitmentId);
    // Another representative: nothing typed for the last one stays.
    void choose(const QString& repId);
    void confirm();

private:
    QList<Rep> activeReps() const;
    QList<BonusCommitment> commitments() const;
    ReceiveBonusView view() const;
    void watchRepresentative();
    void refresh();

    ProviderContainer& m_container;
    QString m_receiptId;
    ReceiveBonusInput m_in;
    std::optional<QString> m_watchedRep;
    QObject* m_repWatch = nullptr;
    bool m_refreshing = false;
    std::optional<QString> m_postedDocNo;
};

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

// The bonus worklist's state: the open commitments as filtered, searched and
// grouped, and the changes made from it (a new expected date, a write-off).
class BonusWorklistViewHolder : public StateHolder<BonusWorklistView> {
    Q_OBJECT
public:
    explicit BonusWorklistViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    const BonusWorklistInput& input() const { return m_input; }
    void setSearch(const QString& text);
    // Another grouping opens every group again.
    void setGrouping(BonusGrouping grouping);
    void setFilter(BonusFilter filter);
    void toggleGroup(const QString& key);

    // The open commitment of `id`, empty when it is no longer open.
    BonusCommitment commitmentOf(const QString& id) const;
    // What a write-off would post under; none while the gate is closed.
    std::optional<PostingContext> postingContext() const;
    void reschedule(const QString& commitmentId, const QDate& day);
    void writeOff(const QString& commitmentId, const PostingContext& context);

signals:
    // A change was refused or failed; the text says so.
    void refused(const QString& text);

private:
    void refresh();
    void failed(std::exception_ptr failure);

    ProviderContainer& m_container;
    BonusWorklistInput m_input;
};

}  // namespace velora
