#pragma once

#include "core/providers/provider_container.h"
#include "core/providers/provider_subscription.h"
#include "core/providers/state_holder.h"
#include "domain/catalogue/dosage_form.h"
#include "domain/inventory/transfer_doc.h"
#include "domain/inventory/transfer_line.h"
#include "kit/theme/tone.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>

namespace velora {

struct InventoryScanEvent;

struct TransferWarehouseChoice {
    QString id;
    QString name;
    friend bool operator==(const TransferWarehouseChoice&,
                           const TransferWarehouseChoice&) = default;
};

// One end of the route: "من مخزن" or "إلى مخزن".
struct TransferEndView {
    QString caption;
    QString name;         // "—" without one
    bool error = false;   // the destination while both ends are the same
    bool reacts = false;  // there are warehouses to pick from
    friend bool operator==(const TransferEndView&, const TransferEndView&) = default;
};

// A candidate batch of the search.
struct TransferResultView {
    QString batchId;
    QString productName;
    DosageForm form = DosageForm::tablet;
    QString batchLine;  // "دفعة " + number (+ " · " + expiry month)
    QString available;  // quantity text + " متوفرة"
    bool inDraft = false;
    friend bool operator==(const TransferResultView&, const TransferResultView&) = default;
};

// One line of the draft.
struct TransferLineView {
    QString batchId;
    QString productName;
    DosageForm form = DosageForm::tablet;
    QString batchLine;
    bool over = false;
    QString availability;  // "متوفر …" or "أكثر من المتوفر (n)"
    bool takeAllShown = false;
    std::int64_t quantity = 0;
    bool minusEnabled = false;
    QString pieceName;  // beside the field; "" without a pack
    QString value;
    bool first = false;
    friend bool operator==(const TransferLineView&, const TransferLineView&) = default;
};

struct TransferFooterView {
    QString countLine;  // n + " دفعة · بالكلفة"
    QString unitsLine;  // units + " وحدة · " + value
    bool sendEnabled = false;
    friend bool operator==(const TransferFooterView&, const TransferFooterView&) = default;
};

struct TransferHistoryRowView {
    QString id;
    QString docNo;
    QString when;  // the day (+ " · " + the creator)
    QString fromName;
    QString toName;
    bool inTransit = false;  // the pill "قيد النقل"
    QString counts;          // lines + " أسطر · " + units + " وحدة"
    friend bool operator==(const TransferHistoryRowView&, const TransferHistoryRowView&) = default;
};

// A transfer still on its way, in the band.
struct TransferTransitView {
    QString id;
    QString docNo;
    QString route;  // source + " ← " + destination
    QString units;  // n + " وحدة"
    bool receivable = false;
    friend bool operator==(const TransferTransitView&, const TransferTransitView&) = default;
};

// What the send dialog confirms.
struct TransferSendConfirm {
    QString fromName;
    QString toName;
    std::int64_t lineCount = 0;
    std::int64_t units = 0;
    std::int64_t value = 0;
    friend bool operator==(const TransferSendConfirm&, const TransferSendConfirm&) = default;
};

// What the receive dialog shows: the transfer and its outgoing lines.
struct TransferReceiveConfirm {
    TransferDoc doc;
    QList<TransferLine> lines;
    friend bool operator==(const TransferReceiveConfirm&, const TransferReceiveConfirm&) = default;
};

// Everything the transfers page shows.
struct TransfersView {
    QList<TransferWarehouseChoice> warehouses;
    std::optional<QString> fromId;
    std::optional<QString> toId;
    TransferEndView from;
    TransferEndView to;
    bool swapEnabled = false;
    bool sameNote = false;  // "المصدر والوجهة نفس المخزن…"
    bool fewNote = false;   // "النقل يحتاج مخزنين على الأقل…"
    std::optional<QString> notice;
    std::optional<QString> error;
    QString search;
    bool resultsShown = false;
    QList<TransferResultView> results;  // the first 8
    QList<TransferLineView> lines;
    QList<TransferTransitView> transit;
    QString transitHeading;
    QList<TransferHistoryRowView> history;
    std::optional<TransferFooterView> footer;  // while the draft has lines
    bool busy = false;
    std::optional<TransferSendConfirm> sendConfirm;
    std::optional<TransferReceiveConfirm> receiveConfirm;
    friend bool operator==(const TransfersView&, const TransfersView&) = default;
};

// What the view is made of, read from the providers.
struct TransfersSources {
    QList<TransferWarehouseChoice> warehouses;
    std::optional<QString> contextWarehouse;  // the terminal's, with a posting context
    bool mayTransfer = false;
    QList<TransferDoc> history;
    std::optional<QList<TransferLine>> candidates;  // none while loading or without a search
};

// The draft and what the person has chosen.
struct TransfersInput {
    QString search;
    QStringList order;                        // batch ids in the order added
    QHash<QString, std::int64_t> quantities;  // pieces
    QHash<QString, TransferLine> lines;       // the candidates as added
    std::optional<QString> from;
    std::optional<QString> to;
    std::optional<QString> notice;
    std::optional<QString> error;
    bool busy = false;
    std::optional<TransferSendConfirm> sendConfirm;
    std::optional<TransferReceiveConfirm> receiveConfirm;
};

namespace transfers_view {
TransfersView of(const TransfersSources& sources, const TransfersInput& input);
std::optional<QString> resolveFrom(const QList<TransferWarehouseChoice>& warehouses,
                                   const std::optional<QString>& chosen,
                                   const std::optional<QString>& contextWarehouse);
std::optional<QString> resolveTo(const QList<TransferWarehouseChoice>& warehouses,
                                 const std::optional<QString>& chosen,
                                 const std::optional<QString>& from);
// The draft lines with a quantity above 0, in the order added.
QList<TransferLine> draftOf(const TransfersInput& input);
// A stored "YYYY-MM-DD" as "D/M/YYYY"; any other text as stored.
QString day(const QString& stored);
// "دفعة " + the batch number (+ " · " + the expiry as MM/YYYY).
QString batchLabel(const TransferLine& line);
// Pieces through the pack's short form, else the grouped number.
QString quantityText(const TransferLine& line, std::int64_t pieces);
// The batch a scan adds: the one candidate whose number is the batch code,
// else the only candidate; none otherwise.
std::optional<TransferLine> landingOf(const QList<TransferLine>& candidates,
                                      const std::optional<QString>& batchCode);
// The quantity a typed text sets: none when it does not read as a whole
// number or equals the quantity (the field then shows the quantity again).
std::optional<std::int64_t> typedQuantity(const QString& text, std::int64_t quantity);
// The receive dialog's button: "استلام " + units + " وحدة".
QString receiveLabel(std::int64_t units);
}  // namespace transfers_view

// The transfers page's state: it listens to the warehouses, the history, the
// gate, the right, the candidates of the search and the stock-screen scans,
// keeps the draft, and holds every action.
class TransfersViewHolder : public StateHolder<TransfersView> {
    Q_OBJECT
public:
    explicit TransfersViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    void setSearch(const QString& text);
    void pickFrom(const QString& id);
    void pickTo(const QString& id);
    void swap();
    // A candidate of the results, by its batch id.
    void add(const QString& batchId);
    // A quantity field's text; the quantity the line has afterwards (none
    // once the line is gone).
    std::optional<std::int64_t> commitQuantity(const QString& batchId, const QString& text);
    void step(const QString& batchId, int by);
    void takeAll(const QString& batchId);
    void drop(const QString& batchId);
    void clear();
    void hideNotice();
    void hideError();
    // "نقل": asks the page to open the send dialog.
    void requestSend();
    // The send dialog's answer: the note, none when dismissed.
    void answerSend(std::optional<QString> note);
    // "تأكيد الاستلام": reads the lines, then asks the page to open the dialog.
    void requestReceive(const QString& transferId);
    void answerReceive(bool confirmed);

signals:
    // A step button or a scan takes the focus away from a quantity field
    // first, so that its text commits.
    void blurRequested();

private:
    TransfersSources read();
    void refresh();
    void followCandidates();
    void setQuantity(const QString& batchId, std::int64_t quantity);
    void emptyDraft();
    void scanned(const InventoryScanEvent& event);
    void land();
    void addLine(const TransferLine& line);

    ProviderContainer& m_container;
    TransfersInput m_input;
    std::optional<std::pair<QString, QString>> m_candidatesKey;
    ProviderSubscription m_candidates;
    // A scan waiting for its candidates: (source, batch code).
    std::optional<std::pair<QString, std::optional<QString>>> m_pendingScan;
};

}  // namespace velora
