#pragma once

#include "core/providers/provider_container.h"
#include "core/providers/provider_subscription.h"
#include "core/providers/state_holder.h"
#include "domain/catalogue/pack_config.h"
#include "domain/inventory/waste_candidate.h"
#include "domain/inventory/waste_reason.h"
#include "domain/inventory/waste_record.h"
#include "domain/inventory/waste_status.h"
#include "domain/session/posting_gate.h"
#include "kit/theme/tone.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace velora {

struct InventoryScanEvent;

// What the report dialog hands back: nothing is written by the dialog.
struct WasteDraft {
    QString batchId;
    std::int64_t quantity = 0;  // pieces
    WasteReason reason = WasteReason::expired;
    QString note;  // as typed
    friend bool operator==(const WasteDraft&, const WasteDraft&) = default;
};

// What the review dialog hands back once the second person's PIN held.
struct WasteDecision {
    bool approve = false;
    QString approverId;
    std::optional<QString> note;  // trimmed; none when blank
    friend bool operator==(const WasteDecision&, const WasteDecision&) = default;
};

// A scan handed to the report dialog.
struct WasteScan {
    QString query;
    std::optional<QString> batchCode;
};

struct DamagedStat {
    QString label;
    QString value;
    QString unit;
    Tone tone = Tone::plain;
    friend bool operator==(const DamagedStat&, const DamagedStat&) = default;
};

struct DamagedRowView {
    QString recordId;
    QString name;
    QString detail;  // "دفعة " + batch, the expiry month, the document number
    QString quantity;
    WasteReason reason = WasteReason::expired;
    QString reasonLabel;
    QString value;
    bool valueIsLoss = false;  // approved: red, else grey
    WasteStatus status = WasteStatus::pending;
    QString statusLabel;
    bool canReview = false;
    QString reviewedBy;       // when no review button: "سجّله …", "راجعه …" or "—"
    QStringList reviewNotes;  // "اعتمده مَن سجّله", "لم تتحرّك أي وحدة"
    friend bool operator==(const DamagedRowView&, const DamagedRowView&) = default;
};

struct DamagedEmpty {
    QString title;
    QString text;
    friend bool operator==(const DamagedEmpty&, const DamagedEmpty&) = default;
};

// One reason's approved loss.
struct LossBar {
    WasteReason reason = WasteReason::expired;
    QString label;
    std::int64_t total = 0;
    qreal share = 0;  // of the largest total, 0..1
    friend bool operator==(const LossBar&, const LossBar&) = default;
};

struct LossBreakdown {
    QList<LossBar> bars;  // largest first; empty without approved records
    std::int64_t pending = 0;
    std::int64_t returnable = 0;  // recall or cold chain, any status
    friend bool operator==(const LossBreakdown&, const LossBreakdown&) = default;
};

struct DamagedView {
    bool reportEnabled = false;
    bool returnEnabled = false;
    bool readOnly = false;  // neither right: the notice
    std::optional<QString> message;
    QList<DamagedStat> stats;  // over every listed record
    QList<DamagedRowView> rows;
    std::optional<DamagedEmpty> empty;
    // For the losses dialog.
    std::int64_t lossValue = 0;
    std::int64_t recordCount = 0;
    friend bool operator==(const DamagedView&, const DamagedView&) = default;
};

struct DamagedSources {
    QList<WasteRecord> records;
    bool postingOpen = false;
    bool canReport = false;
    bool canApprove = false;
};

struct DamagedInput {
    QString search;
    std::optional<WasteStatus> status;
    std::optional<WasteReason> reason;
    std::optional<QString> message;
};

namespace damaged_view {

DamagedView of(const DamagedSources& sources, const DamagedInput& input);
QList<WasteRecord> visible(const QList<WasteRecord>& records, const DamagedInput& input);
LossBreakdown breakdown(const QList<WasteRecord>& records);
// Quantity × cost, held at the largest figure rather than wrapping.
std::int64_t valueOf(const WasteRecord& record);

inline const QString kClosedScan =
    QStringLiteral("لا يمكن تسجيل التالف الآن — «تسجيل تالف» غير متاح على هذه النقطة.");
inline const QString kNoRightScan =
    QStringLiteral("حسابك لا يسجّل التالف — امسح العلبة من حساب يملك صلاحية تسجيله.");

}  // namespace damaged_view

// The report dialog's arithmetic, apart from its widgets.
namespace waste_report {

struct Entry {
    std::optional<WasteCandidate> chosen;
    QString quantityText = QStringLiteral("1");
    PackLevel level = PackLevel::strip;
    WasteReason reason = WasteReason::expired;
};

// The trimmed quantity as a whole number; anything else reads 0.
std::int64_t qtyValue(const QString& text);
std::int64_t factor(const Entry& entry);
std::int64_t pieces(const Entry& entry);
bool valid(const Entry& entry);
// The field is marked when it holds text and the entry is not valid.
bool quantityInvalid(const Entry& entry);
bool opensAStrip(const Entry& entry);
// Picks a candidate: the whole on hand, in pieces when it is no whole number
// of strips.
void choose(Entry& entry, const WasteCandidate& candidate);
// The same pieces in another level (at least 1).
void switchTo(Entry& entry, PackLevel level);
// The levels the unit switch offers: one unit not above the on hand.
QList<PackLevel> levelsFor(const WasteCandidate& candidate);
// The single candidate whose batch number is the scanned code, if exactly one.
std::optional<WasteCandidate> landing(const QList<WasteCandidate>& candidates,
                                      const QString& batchCode);

}  // namespace waste_report

// The damaged page's state: it follows the waste log, the posting gate, the
// two rights and the stock-screen scans, keeps the filters and the message,
// and runs the report, the review and the return to the supplier through
// the dialogs the screen installs.
class DamagedPageViewHolder : public StateHolder<DamagedView> {
    Q_OBJECT
public:
    struct Dialogs {
        std::function<QCoro::Task<std::optional<WasteDraft>>(std::optional<WasteScan>)> report;
        std::function<QCoro::Task<std::optional<WasteDecision>>(WasteRecord)> review;
    };

    explicit DamagedPageViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    void setDialogs(Dialogs dialogs) { m_dialogs = std::move(dialogs); }
    const DamagedInput& input() const { return m_input; }
    const DamagedSources& sources() const { return m_sources; }
    bool inModal() const { return m_inModal; }

    void setSearch(const QString& text);
    void setStatus(std::optional<WasteStatus> status);
    void setReason(std::optional<WasteReason> reason);
    void hideMessage();

    QCoro::Task<> report(std::optional<WasteScan> scan = std::nullopt);
    QCoro::Task<> review(QString recordId);
    // Runs the supplier return over `context`; its error, else its message,
    // lands in the strip.
    QCoro::Task<> returnToSupplier(QObject* context);
    void onScan(const InventoryScanEvent& event);

    const WasteRecord* record(const QString& id) const;

private:
    DamagedSources read() const;
    void refresh();
    void setMessage(std::optional<QString> message);

    ProviderContainer& m_container;
    DamagedInput m_input;
    DamagedSources m_sources;
    Dialogs m_dialogs;
    bool m_inModal = false;
    ProviderSubscription m_records;
    ProviderSubscription m_gate;
    ProviderSubscription m_report;
    ProviderSubscription m_approve;
    ProviderSubscription m_scans;
};

}  // namespace velora
