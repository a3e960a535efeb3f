#pragma once

#include "core/providers/state_holder.h"
#include "domain/purchasing/purchase_return_doc.h"
#include "domain/session/posting_gate.h"
#include "features/purchasing/application/purchase_return_run.h"
#include "kit/icon/pos_icon.h"
#include "kit/theme/tone.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace velora {

class ProviderContainer;
struct InventoryScanEvent;

struct PurchaseReturnsStat {
    QString label;
    QString value;
    QString hint;  // "د.ع" or empty
    PosIcon icon = PosIcon::receipt;
    Tone tone = Tone::plain;

    friend bool operator==(const PurchaseReturnsStat&, const PurchaseReturnsStat&) = default;
};

// One return in the table.
struct PurchaseReturnsRow {
    QString id;
    QString docNo;
    bool voided = false;
    QString parent;  // "عن PUR-… · 2026-03-10"
    std::optional<QString> supplierNo;
    bool numberPrompt = false;  // "+ رقم المذخر"
    QString supplier;
    QString items;  // "2 دفعة · 14 وحدة"
    QString total;
    QString settlement;  // the settlement's label
    bool cash = false;

    friend bool operator==(const PurchaseReturnsRow&, const PurchaseReturnsRow&) = default;
};

struct PurchaseReturnsEmpty {
    QString title;
    QString text;

    friend bool operator==(const PurchaseReturnsEmpty&, const PurchaseReturnsEmpty&) = default;
};

struct PurchaseReturnsPageView {
    QList<PurchaseReturnsStat> stats;  // over the loaded returns that are not void
    QList<PurchaseReturnsRow> rows;
    std::optional<PurchaseReturnsEmpty> empty;
    bool newEnabled = false;
    std::optional<QString> success;
    std::optional<QString> error;

    friend bool operator==(const PurchaseReturnsPageView&,
                           const PurchaseReturnsPageView&) = default;
};

struct PurchaseReturnsSources {
    QList<PurchaseReturnDoc> returns;  // empty while loading or failed
    bool posting = false;              // the gate gives a context
    bool receiveStock = false;
};

struct PurchaseReturnsInput {
    QString search;
    std::optional<QString> success;
    std::optional<QString> error;
    bool dialogOpen = false;
};

namespace purchase_returns_page_view {

inline const QString kNoContext =
    QStringLiteral("لا يمكن إنشاء إرجاع الآن — «إرجاع جديد» غير متاح على هذه النقطة.");
inline const QString kNoRight =
    QStringLiteral("حسابك لا يُرجع المواد للمذخر — الإرجاع يحتاج صلاحية الاستلام.");

// The returns the search lets through, in the list's order.
QList<PurchaseReturnDoc> visible(const QList<PurchaseReturnDoc>& returns, const QString& search);
PurchaseReturnsPageView of(const PurchaseReturnsSources& sources, const PurchaseReturnsInput& in);

}  // namespace purchase_returns_page_view

// The supplier returns page's state: the live list, the gate, the right to
// receive stock and the stock-screen scans; the search and the two strips;
// and the run of a new return, while which the page leaves the scans to the
// dialog.
class PurchaseReturnsPageViewHolder : public StateHolder<PurchaseReturnsPageView> {
    Q_OBJECT
public:
    using Runner = std::function<QCoro::Task<PurchaseReturnOutcome>(
        QWidget* context, ProviderContainer&, PostingContext, PurchaseReturnRunOptions)>;

    // `runner` stands in for runPurchaseReturn in tests.
    explicit PurchaseReturnsPageViewHolder(ProviderContainer& container, Runner runner = {},
                                           QObject* parent = nullptr);

    const PurchaseReturnsInput& input() const { return m_input; }
    // The widget the dialogs open over.
    void setHost(QWidget* host) { m_host = host; }

    void setSearch(const QString& text);
    void hideSuccess();
    void hideError();
    // "إرجاع جديد": the dialog without a scanned code (while enabled).
    void startNew();
    void onScan(const InventoryScanEvent& event);
    // A document dialog closed, with the text to show or none.
    void docClosed(const std::optional<QString>& text);

    QList<PurchaseReturnDoc> loaded() const;
    std::optional<PurchaseReturnDoc> docOf(const QString& id) const;
    std::optional<PostingContext> posting() const;

private:
    QCoro::Task<> build(PostingContext posting, std::optional<QString> scan);
    PurchaseReturnsSources read() const;
    void refresh();

    ProviderContainer& m_container;
    Runner m_runner;
    QPointer<QWidget> m_host;
    PurchaseReturnsInput m_input;
};

}  // namespace velora
