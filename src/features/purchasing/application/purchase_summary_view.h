#pragma once

#include "core/providers/state_holder.h"
#include "domain/purchasing/purchase_form_state.h"
#include "domain/purchasing/purchase_records.h"
#include "kit/theme/tone.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace velora {

class ProviderContainer;

// One figure of the summary's fold.
struct PurchaseSummaryRow {
    QString label;
    QString value;
    Tone tone = Tone::plain;
    friend bool operator==(const PurchaseSummaryRow&, const PurchaseSummaryRow&) = default;
};

// A tinted strip under the figures.
struct PurchaseSummaryFlag {
    enum class Kind { missingExpiry, missingBatch, newPrice };
    Kind kind = Kind::missingExpiry;
    QString text;
    friend bool operator==(const PurchaseSummaryFlag&, const PurchaseSummaryFlag&) = default;
};

// What the purchase summary card shows.
struct PurchaseSummaryView {
    QString city;  // the chosen supplier's city; empty: none
    bool foldOpen = false;
    QList<PurchaseSummaryRow> rows;
    std::optional<QString> creditLeft;  // "يبقى بالدين" amount
    QList<PurchaseSummaryFlag> flags;
    QString total;
    std::optional<QString> problem;  // the first problem, "+N" after it for the rest
    bool postEnabled = false;
    bool posting = false;
    QString postLabel;
    QString postTotal;
    // Why the person cannot post this delivery: shown above the lines and
    // on the button.
    std::optional<QString> rightsNote;
    bool clearShown = false;

    friend bool operator==(const PurchaseSummaryView&, const PurchaseSummaryView&) = default;
};

struct PurchaseSummarySources {
    PurchaseFormState form;
    bool posting = false;
    QList<SupplierRow> suppliers;
    bool canReceiveStock = false;
    QDate today;
};

namespace purchase_summary_view {

// The question asked before the list is emptied.
QString clearQuestion();

PurchaseSummaryView of(const PurchaseSummarySources& sources, bool foldOpen);

}  // namespace purchase_summary_view

// The summary card's state and actions.
class PurchaseSummaryViewHolder : public StateHolder<PurchaseSummaryView> {
public:
    explicit PurchaseSummaryViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    void toggleFold();
    // Empties the lines; the supplier and paper fields stay. Only after the
    // person confirmed.
    void clearLines();

private:
    void refresh();

    ProviderContainer& m_container;
    bool m_foldOpen = false;
};

}  // namespace velora
