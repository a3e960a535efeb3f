#pragma once

#include "core/providers/provider_container.h"
#include "core/providers/provider_subscription.h"
#include "core/providers/state_holder.h"
#include "domain/catalogue/dosage_form.h"
#include "domain/inventory/expiring_batch.h"
#include "kit/theme/tone.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

namespace velora {

struct InventoryScanEvent;

struct ExpiryStat {
    QString label;
    QString value;
    QString unit;
    Tone tone = Tone::plain;
    friend bool operator==(const ExpiryStat&, const ExpiryStat&) = default;
};

// One band's card; the screen colours it by its band.
struct ExpiryBandCard {
    ExpiryBand band = ExpiryBand::expired;
    QString label;
    QString count;
    QString value;  // at cost, with "د.ع"
    bool selected = false;
    friend bool operator==(const ExpiryBandCard&, const ExpiryBandCard&) = default;
};

struct ExpiryRowView {
    QString batchId;
    QString name;
    QString detail;  // the form's label, and " · " and the warehouse when known
    DosageForm form = DosageForm::tablet;
    QString batch;
    QString expiry;  // "2026-05-01", laid out left to right
    QString days;    // without its sign
    QString daysUnit;
    qreal bar = 0.03;  // share of a year left, 0.03..1
    ExpiryBand band = ExpiryBand::ok;
    QString quantity;
    QString status;
    QString supplier;
    friend bool operator==(const ExpiryRowView&, const ExpiryRowView&) = default;
};

struct ExpiryNote {
    QString text;
    bool failure = false;
    friend bool operator==(const ExpiryNote&, const ExpiryNote&) = default;
};

struct ExpiryEmpty {
    QString title;
    QString text;
    friend bool operator==(const ExpiryEmpty&, const ExpiryEmpty&) = default;
};

// Everything the expiry page shows.
struct ExpiryView {
    bool loading = false;
    bool returnEnabled = false;
    bool returning = false;
    std::optional<ExpiryNote> note;
    QList<ExpiryStat> stats;  // over the whole list
    QList<ExpiryBandCard> bands;
    bool clearFilterChip = false;
    QList<ExpiryRowView> rows;
    std::optional<ExpiryEmpty> empty;
    friend bool operator==(const ExpiryView&, const ExpiryView&) = default;
};

struct ExpirySources {
    QList<ExpiringBatch> batches;
    bool loading = false;
    bool postingOpen = false;  // the posting gate yields a context
    bool returnReady = false;  // the supplier return dialog is installed
};

struct ExpiryInput {
    QString search;
    std::optional<ExpiryBand> band;
    std::optional<ExpiryNote> note;
    bool returning = false;
};

namespace expiry_view {

ExpiryView of(const ExpirySources& sources, const ExpiryInput& input);
// The batches shown: the search key in the search index, and the band.
QList<ExpiringBatch> visible(const QList<ExpiringBatch>& batches, const ExpiryInput& input);
// Days left as a share of a year, at least 0.03 and at most 1.
qreal barOf(std::int64_t daysLeft);

}  // namespace expiry_view

// The expiry page's state: it follows the expiry list, the posting gate and
// the stock-screen scans, keeps the search, the band filter and the return
// note, and runs the return to the supplier.
class ExpiryPageViewHolder : public StateHolder<ExpiryView> {
    Q_OBJECT
public:
    explicit ExpiryPageViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    const ExpiryInput& input() const { return m_input; }

    void setSearch(const QString& text);
    // The selected band tapped again clears the filter.
    void tapBand(ExpiryBand band);
    void clearBand();
    void hideNote();
    // Opens the supplier return dialog over `context` for expiring batches;
    // the outcome lands in the note. Nothing while one runs or without a
    // posting context.
    QCoro::Task<> returnToSupplier(QObject* context);
    void onScan(const InventoryScanEvent& event);

private:
    ExpirySources read() const;
    void refresh();

    ProviderContainer& m_container;
    ExpiryInput m_input;
    ProviderSubscription m_batches;
    ProviderSubscription m_gate;
    ProviderSubscription m_scans;
};

}  // namespace velora
