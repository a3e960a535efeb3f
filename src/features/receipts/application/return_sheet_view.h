#pragma once

#include "core/providers/state_holder.h"
#include "domain/catalogue/pack_config.h"
#include "domain/sale/payment_kind.h"
#include "domain/sale/receipt_row.h"
#include "domain/sale/return_draft.h"
#include "features/receipts/application/return_action.h"
#include "kit/theme/tone.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velora {

class ProviderContainer;

// One sale line of the return sheet.
struct ReturnSheetLine {
    QString id;  // the sale line's
    QString name;
    QString batchTag;   // "دفعة …"
    QString expiryTag;  // "تنتهي MM/YYYY"
    QString status;     // what is left to return of it
    bool fullyReturned = false;
    // The levels the switch offers (none when fewer than two qualify), and
    // the line's level; none without a pack.
    QList<PackLevel> levels;
    QStringList levelNames;
    std::optional<PackLevel> level;
    std::optional<PackConfig> pack;  // with the levels only
    std::int64_t step = 1;           // pieces per step of the stepper
    QString count;                   // chosen pieces in the current level
    bool minusEnabled = false;
    bool plusEnabled = false;
    QString figure;  // the gross share of the chosen pieces, or "—"
    bool chosen = false;

    friend bool operator==(const ReturnSheetLine&, const ReturnSheetLine&) = default;
};

struct ReturnSheetNote {
    Tone tone = Tone::accent;
    QString text;

    friend bool operator==(const ReturnSheetNote&, const ReturnSheetNote&) = default;
};

// What the return sheet shows.
struct ReturnSheetView {
    enum class Stage { loading, failed, nothingLeft, form, posted };
    Stage stage = Stage::loading;

    QString title;     // "إرجاع بيع"
    QString subtitle;  // "من " + the sale's number
    QString nothingLeftText;
    std::vector<ReturnSheetLine> lines;

    // The total panel: the gross and discount rows only with a discount, the
    // rounding row only when the return takes a part of the sale's rounding.
    bool discountShown = false;
    QString grossText;
    QString discountText;  // "−" + discount
    QString roundingText;  // signed, "−" for a rounding down; empty without one
    QString refundText;    // what the posting refunds, rounding included

    bool allowCredit = false;
    PaymentKind kind = PaymentKind::cash;
    QString kindHint;

    std::optional<ReturnSheetNote> splitNote;
    std::optional<ReturnSheetNote> stateNote;  // a refusal, an error, the closed gate

    QString confirmLabel;
    bool confirmShown = true;
    bool confirmEnabled = false;
    bool busy = false;
    bool cancelEnabled = true;

    // The success view: the return as posted.
    std::optional<PostedReturn> posted;
    QString postedUnits;
    QString postedTotal;
    QString postedCash;     // only with an account part
    QString postedAccount;  // only with an account part

    friend bool operator==(const ReturnSheetView&, const ReturnSheetView&) = default;
};

struct ReturnSheetSources {
    ReceiptRow receipt;
    bool linesLoading = true;
    bool linesFailed = false;
    QList<ReturnableLine> lines;
    // The sale's rounding and what its earlier returns took; none while read.
    std::optional<ReturnRoundingBasis> rounding;
    bool roundingFailed = false;
    ReturnState action;
    // The split of the current refund and kind, once read.
    std::optional<RefundSplit> split;
};

struct ReturnSheetInput {
    QHash<QString, std::int64_t> quantities;  // sale line id → pieces (never 0)
    QHash<QString, PackLevel> levels;         // picked by the person
    QString reason;
    PaymentKind kind = PaymentKind::cash;
};

namespace return_sheet_view {

ReturnSheetView of(const ReturnSheetSources& sources, const ReturnSheetInput& input);

// The line's level: the picked one, else the level it was sold in, strip,
// piece, the first that the remaining pieces fill; else the smallest.
std::optional<PackLevel> levelOf(const ReturnableLine& line,
                                 const QHash<QString, PackLevel>& picked);
// The chosen lines as a draft's lines, in the sale's order.
QList<ReturnDraftLine> draftLines(const QList<ReturnableLine>& lines,
                                  const QHash<QString, std::int64_t>& quantities);
// The refund of the chosen lines as the posting writes it: gross shares less
// discount shares, plus their part of the sale's rounding.
std::int64_t refundOf(const QList<ReturnDraftLine>& lines, const ReturnRoundingBasis& rounding);

}  // namespace return_sheet_view

// The sheet's state for one receipt: listens to its lines, the action and the
// split, keeps what the person chose, and posts.
class ReturnSheetViewHolder : public StateHolder<ReturnSheetView> {
    Q_OBJECT
public:
    ReturnSheetViewHolder(ProviderContainer& container, ReceiptRow receipt,
                          QObject* parent = nullptr);

    void setLevel(const QString& lineId, PackLevel level);
    void stepUp(const QString& lineId);
    void stepDown(const QString& lineId);
    void setReason(const QString& reason);
    void setKind(PaymentKind kind);
    // Posts what is chosen; does nothing while the view does not allow it.
    void confirm();
    // Cancel in the form and Done in the success view.
    void finish();

    const ReturnSheetInput& input() const { return m_input; }

private:
    void setQuantity(const QString& lineId, std::int64_t pieces);
    void listenSplit();
    void refresh();
    const ReturnableLine* lineOf(const QString& lineId) const;

    ProviderContainer& m_container;
    ReceiptRow m_receipt;
    ReturnSheetSources m_sources;
    ReturnSheetInput m_input;
    std::optional<std::pair<std::int64_t, PaymentKind>> m_splitKey;
    QObject* m_splitOwner = nullptr;
};

}  // namespace velora
