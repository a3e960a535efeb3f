#pragma once

#include "core/providers/state_holder.h"
#include "domain/sale/receipt_filters.h"
#include "domain/sale/receipt_row.h"
#include "domain/sale/return_draft.h"
#include "kit/theme/tone.h"

#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace velora {

class ProviderContainer;
class ProviderSubscription;

// How a document's kind is shown: the pill of the table and the slip's head.
enum class ReceiptKindLook { sale, purchase, saleReturn, purchaseReturn };

struct ReceiptStat {
    QString label;
    QString value;
    QString unit;
    Tone tone = Tone::plain;

    friend bool operator==(const ReceiptStat&, const ReceiptStat&) = default;
};

// One row of the table.
struct ReceiptTableRow {
    QString id;
    QString docNo;
    QString supplierLine;  // "قائمة …", or empty
    ReceiptKindLook kind = ReceiptKindLook::sale;
    QString kindLabel;
    QString party;
    QString partyLine;  // the method, and " · " and the user when known
    QString lines;
    QString amount;
    bool amountOrange = false;
    QString amountLine;  // "على الحساب", "متبقٍ …" or empty
    QString date;        // MM-DD · HH:MM
    bool selected = false;

    friend bool operator==(const ReceiptTableRow&, const ReceiptTableRow&) = default;
};

struct ReceiptFact {
    QString label;
    QString value;
    bool mono = false;
    Tone tone = Tone::plain;

    friend bool operator==(const ReceiptFact&, const ReceiptFact&) = default;
};

struct ReceiptSlipLine {
    QString name;
    QString sold;      // "3 ×"
    QString batch;     // batch · MM/YYYY
    QString returned;  // "أُرجع 2", or empty

    friend bool operator==(const ReceiptSlipLine&, const ReceiptSlipLine&) = default;
};

// The slip of the shown document.
struct ReceiptSlipView {
    QString id;
    QString docNo;
    QString head;  // kind · YYYY-MM-DD · HH:MM
    ReceiptKindLook kind = ReceiptKindLook::sale;
    std::vector<ReceiptFact> facts;
    std::optional<double> paidShare;  // the paid bar, 0..1; not for returns
    QString returnedNote;             // orange, or empty
    QString total;
    bool totalOrange = false;

    enum class Lines { loading, failed, shown } linesState = Lines::loading;
    std::vector<ReceiptSlipLine> lines;  // the first 12
    QString moreLines;  // "و3 مادة أخرى على هذه الفاتورة", or empty

    bool printShown = false;
    bool pdfShown = false;
    bool returnShown = false;
    bool purchaseButtonsShown = false;
    QString fullyReturnedNote;  // "تم إرجاع كامل هذه الفاتورة", or empty
    QString rightsNote;         // what the person's account lacks, or empty
    bool editLogShown = false;

    friend bool operator==(const ReceiptSlipView&, const ReceiptSlipView&) = default;
};

// What the receipts page shows.
struct ReceiptsPageView {
    std::vector<ReceiptStat> stats;
    ReceiptFilters filters;
    QString daysMin;
    QString today;
    QSet<QString> days;

    std::vector<ReceiptTableRow> rows;
    std::optional<QString> emptyTitle;
    QString emptyMessage;

    // The document the slip shows and the table marks.
    std::optional<ReceiptRow> shown;
    std::optional<ReceiptSlipView> slip;
    // A phone with a document selected: the detail view over the list.
    bool detailOpen = false;

    friend bool operator==(const ReceiptsPageView&, const ReceiptsPageView&) = default;
};

struct ReceiptsPageSources {
    ReceiptFilters filters;
    std::vector<ReceiptRow> ledger;  // empty while pending or failed
    std::optional<std::vector<ReceiptRow>> searched;
    std::optional<QString> selectedId;
    std::optional<ReceiptRow> selectedById;
    ReceiptTotals totals;
    std::optional<ReceiptDays> days;
    QString today;
    bool phone = false;
    bool mayReprint = false;
    bool mayReturn = false;
    bool mayReceiveStock = false;
    bool linesLoading = true;
    bool linesFailed = false;
    QList<ReturnableLine> lines;  // of the shown document
};

namespace receipts_page_view {

ReceiptsPageView of(const ReceiptsPageSources& sources);
ReceiptSlipView slipOf(const ReceiptRow& row, const ReceiptsPageSources& sources);
QString kindLabel(const QString& docType);
ReceiptKindLook kindLook(const QString& docType);

}  // namespace receipts_page_view

// The receipts page's state: listens to the ledger providers, the filters,
// the selection and the rights, and holds the page's actions.
class ReceiptsPageViewHolder : public StateHolder<ReceiptsPageView> {
    Q_OBJECT
public:
    explicit ReceiptsPageViewHolder(ProviderContainer& container, QObject* parent = nullptr);
    ~ReceiptsPageViewHolder() override;

    void setPhone(bool phone);
    void setSearch(const QString& text);
    void setKind(std::optional<ReceiptKind> kind);
    void setMethod(std::optional<ReceiptMethod> method);
    void setRange(std::optional<ReceiptRange> range);
    void select(const QString& id);
    void clearSelection();

private:
    void follow();
    void refresh();

    ProviderContainer& m_container;
    ReceiptsPageSources m_sources;
    struct Subscriptions;
    std::unique_ptr<Subscriptions> m_subs;
};

}  // namespace velora
