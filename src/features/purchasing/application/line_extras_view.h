#pragma once

#include "core/providers/state_holder.h"
#include "domain/parties/rep.h"
#include "domain/purchasing/purchase_draft.h"
#include "domain/reps/bonus_commitment.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace velora {

class ProviderContainer;

// What the line extras modal is shown from: the line it edits, the product's
// open goods commitments (none while loading) and the active representatives.
struct LineExtrasSources {
    PurchaseDraftLine line;
    std::optional<QList<BonusCommitment>> commitments;
    QList<Rep> reps;

    friend bool operator==(const LineExtrasSources&, const LineExtrasSources&) = default;
};

// What the person has typed or chosen; initialised from the line.
struct LineExtrasInput {
    QString freeText;
    QString discountText;
    QString promisedText;
    QString cashText;
    std::optional<QString> settlesId;
    std::optional<QString> repId;
    std::optional<QDate> promisedDate;
    CashSettlement cashSettlement = CashSettlement::offInvoice;
    bool cashOwed = false;
    bool promiseOpen = false;
    bool cashOpen = false;

    static LineExtrasInput of(const PurchaseDraftLine& line);

    friend bool operator==(const LineExtrasInput&, const LineExtrasInput&) = default;
};

// Everything the modal shows, and the line "تم" returns.
struct LineExtrasView {
    QString title;
    QString subtitle;

    // The settle card: shown with open commitments and free units now.
    bool showSettleCard = false;
    bool settleOn = false;
    QString settleHeaderLine;
    QStringList commitmentLabels;
    int selectedCommitment = -1;
    QString settleRemainLine;
    // More free units than the selected commitment has left: "تم" stays off.
    std::optional<QString> overSettleWarning;

    bool showRepPicker = false;
    QStringList repLabels;  // the empty choice first
    int selectedRep = 0;

    bool promiseOpen = false;
    bool cashOpen = false;
    QString promiseSummary;
    QString promisedDateText;
    QString cashSummary;
    bool showOwedNote = false;

    QString unitLine;
    QString dilutedCostText;
    bool showProjection = false;
    QString projectedCostText;
    QString grossText;
    std::optional<QString> discountRowText;
    QString netText;

    bool ready = false;
    PurchaseDraftLine edited;

    friend bool operator==(const LineExtrasView&, const LineExtrasView&) = default;
};

namespace line_extras_view {

LineExtrasView of(const LineExtrasSources& sources, const LineExtrasInput& input);

// The chip on a line: its extras joined by " · ", or "مجاناً وخصم المادة".
QString chipText(const PurchaseDraftLine& line);
// Whether the chip shows its active colours.
bool chipActive(const PurchaseDraftLine& line);

}  // namespace line_extras_view

// The modal's state: listens to the product's open commitments (read once)
// and the active representatives, keeps the input and recomputes the view.
class LineExtrasViewHolder : public StateHolder<LineExtrasView> {
public:
    LineExtrasViewHolder(ProviderContainer& container, PurchaseDraftLine line,
                         QObject* parent = nullptr);

    const LineExtrasInput& input() const { return m_input; }
    void setFreeText(const QString& text);
    void setDiscountText(const QString& text);
    void setPromisedText(const QString& text);
    void setCashText(const QString& text);
    void toggleSettle();
    void chooseCommitment(int index);
    // 0 is the empty choice.
    void chooseRep(int index);
    void setPromisedDate(const QDate& date);
    void setCashSettlement(CashSettlement settlement);
    void setCashOwed(bool owed);
    void togglePromiseGroup();
    void toggleCashGroup();

private:
    void recompute();

    LineExtrasSources m_sources;
    LineExtrasInput m_input;
};

}  // namespace velora
