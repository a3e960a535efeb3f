/*
 * Builds what the receipts page shows and keeps it current. In receipts_page_view, of() turns a
 * ReceiptsPageSources into statistics, table rows and texts, and calls slipOf() for the document
 * shown in detail. ReceiptsPageViewHolder fills those sources from provider subscriptions and from
 * the shared filter and selection holders. A change writes its source and calls refresh(), which
 * works through follow(), to swap subscriptions whose keys changed, and of(), to rebuild the view.
 * Filter and selection actions go to the shared holders and come back as change signals.
 */
#include "features/receipts/application/receipts_page_view.h"

#include "core/providers/provider_container.h"
#include "core/providers/provider_subscription.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "data/documents/receipt_data.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "domain/sale/batch_number.h"
#include "features/receipts/application/receipt_ledger_filters.h"
#include "features/receipts/application/receipt_providers.h"

#include <algorithm>

namespace velora {

namespace {

QString receiptsLtr(const QString& text) {
    return isolate(text, {.leftToRight = true});
}

constexpr int kReceiptSlipLines = 12;

}  // namespace

namespace receipts_page_view {

// Whatever is not one of the three types tested is labelled a purchase return, so a new type needs
// its own branch here and in kindLook(), or a row's label and look would disagree.
QString kindLabel(const QString& docType) {
    if (docType == QStringLiteral("sale"))
        return QStringLiteral("بيع");
    if (docType == QStringLiteral("purchase"))
        return QStringLiteral("شراء");
    if (docType == QStringLiteral("sale_return"))
        return QStringLiteral("مردود بيع");
    return QStringLiteral("مردود شراء");
}

ReceiptKindLook kindLook(const QString& docType) {
    if (docType == QStringLiteral("sale"))
        return ReceiptKindLook::sale;
    if (docType == QStringLiteral("purchase"))
        return ReceiptKindLook::purchase;
    if (docType == QStringLiteral("sale_return"))
        return ReceiptKindLook::saleReturn;
    return ReceiptKindLook::purchaseReturn;
}

// Builds the slip for one document. The lines in the sources must belong to that row, as nothing
// here compares them; follow() keeps the two in step by loading lines for the shown id.
ReceiptSlipView slipOf(const ReceiptRow& row, const ReceiptsPageSources& sources) {
    ReceiptSlipView slip;
    slip.id = row.id;
    slip.docNo = row.docNo;
    slip.kind = kindLook(row.docType);
    slip.head = kindLabel(row.docType) + QStringLiteral(" · ") +
                receiptsLtr(row.occurredAt.toString(QStringLiteral("yyyy-MM-dd"))) +
                QStringLiteral(" · ") +
                receiptsLtr(row.occurredAt.toString(QStringLiteral("HH:mm")));
    slip.facts.push_back({QStringLiteral("الجهة"), row.partyName});
    if (!row.supplierDocNo.isEmpty())
        slip.facts.push_back({QStringLiteral("رقم القائمة"), row.supplierDocPartLabel(), true});
    slip.facts.push_back({QStringLiteral("عدد المواد"), Iqd::format(row.itemCount), true});
    slip.facts.push_back(
        {row.isReturn() ? QStringLiteral("طريقة الإرجاع") : QStringLiteral("طريقة الدفع"),
         row.methodAr()});
    if (!row.userName.isEmpty())
        slip.facts.push_back({QStringLiteral("المستخدم"), row.userName});
    slip.facts.push_back({QStringLiteral("الجلسة"),
                          row.shiftOpen ? QStringLiteral("مفتوحة") : QStringLiteral("مغلقة"), false,
                          row.shiftOpen ? Tone::ok : Tone::muted});
    // Returns skip this block, so they carry no paid or remaining facts and paidShare keeps its
    // default.
    if (!row.isReturn()) {
        // What is still owed leaves out what returns took off the account.
        const std::int64_t unpaid = std::max<std::int64_t>(0, row.unpaidIqd());
        slip.facts.push_back({QStringLiteral("المدفوع"), Iqd::format(row.paidIqd), true});
        slip.facts.push_back({QStringLiteral("المتبقي"), Iqd::format(unpaid), true,
                              unpaid <= 0 ? Tone::ok : Tone::warn});
        // The share is what is no longer owed, not what was paid: a total of 10,000 with 2,500
        // owed gives 7,500 / 10,000 = 0.75. A total of zero counts as settled, which also avoids
        // dividing by zero, and the clamp gives 0 should more be owed than the total.
        slip.paidShare =
            row.totalIqd <= 0
                ? 1.0
                : std::clamp(static_cast<double>(row.totalIqd - unpaid) / row.totalIqd, 0.0, 1.0);
    }
    if (row.returnedIqd > 0) {
        slip.returnedNote = row.isFullyReturned()
                                ? QStringLiteral("أُرجعت هذه الفاتورة بالكامل")
                                : QStringLiteral("أُرجع منها ") + Iqd::format(row.returnedIqd);
    }
    slip.total = Iqd::format(row.totalIqd);
    slip.totalOrange = row.isReturn();

    // Failure is tested first, so it wins if both flags are set. In either state the slip gets no
    // lines and no text about further ones.
    if (sources.linesFailed) {
        slip.linesState = ReceiptSlipView::Lines::failed;
    } else if (sources.linesLoading) {
        slip.linesState = ReceiptSlipView::Lines::loading;
    } else {
        slip.linesState = ReceiptSlipView::Lines::shown;
        for (int i = 0; i < sources.lines.size() && i < kReceiptSlipLines; ++i) {
            const ReturnableLine& l = sources.lines[i];
            ReceiptSlipLine line;
            line.name = l.productNameSnapshot;
            // A line sold by a level reads as its printed receipt does, in
            // that level: "2 علبة × 6,000", not the pieces.
            ReceiptLine printed;
            printed.quantity = l.soldQty;
            printed.unitPriceIqd = l.unitPriceIqd;
            printed.unitFactor = l.unitFactor;
            printed.unitName = l.unitNameSnapshot;
            line.sold = printed.knownFactor() ? printed.quantityLabel()
                                              : Iqd::format(l.soldQty) + QStringLiteral(" ×");
            line.batch = displayBatchNumber(l.batchNumberSnapshot) + QStringLiteral(" · ") +
                         (l.expiryDateSnapshot.isValid()
                              ? l.expiryDateSnapshot.toString(QStringLiteral("MM/yyyy"))
                              : QStringLiteral("—"));
            if (l.returnedQty > 0) {
                // Returned pieces are given in the unit only when they make whole units: with a
                // factor of 10, 20 returned reads as 2 of the unit, while 25 leaves a remainder of
                // 5 and reads as 25.
                const auto factor = printed.knownFactor();
                line.returned =
                    QStringLiteral("أُرجع ") + (factor && l.returnedQty % *factor == 0
                                                   ? QString::number(l.returnedQty / *factor) +
                                                         QLatin1Char(' ') + *l.unitNameSnapshot
                                                   : QString::number(l.returnedQty));
            }
            slip.lines.push_back(line);
        }
        // With 15 lines, 12 are listed and the text speaks of 3 more.
        if (sources.lines.size() > kReceiptSlipLines) {
            slip.moreLines = QStringLiteral("و") +
                             Iqd::format(sources.lines.size() - kReceiptSlipLines) +
                             QStringLiteral(" مادة أخرى على هذه الفاتورة");
        }
    }

    slip.printShown = sources.mayReprint;
    slip.pdfShown = sources.mayReprint;
    slip.returnShown = row.canReturn() && sources.mayReturn;
    const bool purchase = row.docType == QStringLiteral("purchase");
    slip.purchaseButtonsShown = purchase && sources.mayReceiveStock;
    if (row.isSale() && !row.canReturn())
        slip.fullyReturnedNote = QStringLiteral("تم إرجاع كامل هذه الفاتورة");
    QStringList missing;
    // The note names only rights the user lacks. The return right is left out when the document
    // cannot be returned anyway, since holding it would not bring the button back.
    if (!sources.mayReprint)
        missing << QStringLiteral("إعادة الطباعة");
    if (row.canReturn() && !sources.mayReturn)
        missing << QStringLiteral("الإرجاع");
    if (!missing.isEmpty()) {
        slip.rightsNote = missing.join(QStringLiteral(" و")) +
                          QStringLiteral(" غير متاح لحسابك — يفعّله صاحب الصيدلية من الصلاحيات.");
    }
    slip.editLogShown = purchase;
    return slip;
}

// Computes the whole view from the sources and keeps nothing between calls. The shown document
// must be known before the rows, which mark it, and before the slip, which describes it.
ReceiptsPageView of(const ReceiptsPageSources& sources) {
    ReceiptsPageView view;
    const ReceiptTotals& t = sources.totals;
    view.stats = {
        {QStringLiteral("عدد الفواتير"), Iqd::format(t.n), {}, Tone::plain},
        {QStringLiteral("إجمالي البيع"), Iqd::format(t.sales), QStringLiteral("د.ع"), Tone::ok},
        {QStringLiteral("مبالغ غير مسددة"), Iqd::format(t.unpaid), QStringLiteral("د.ع"),
         t.unpaid > 0 ? Tone::warn : Tone::plain},
        {QStringLiteral("فواتير اليوم"), Iqd::format(t.today), {}, Tone::accent},
    };
    view.filters = sources.filters;
    view.today = sources.today;
    const QDate today = QDate::fromString(sources.today, Qt::ISODate);
    // Until the days have loaded, the earliest day is worked out from today, so the view has a
    // lower limit in the meantime.
    view.daysMin = sources.days ? sources.days->min : receipt_ledger::daysCutoff(today);
    if (sources.days)
        view.days = sources.days->days;

    const std::vector<ReceiptRow> visible =
        receipt_ledger::visible(sources.ledger, sources.searched, sources.filters);
    // follow() makes the same two calls on the same sources to choose which lines to load. Change
    // both places together, or the slip could get another document's lines.
    view.shown = receipt_ledger::shown(visible, sources.selectedId, sources.selectedById);
    for (const ReceiptRow& r : visible) {
        ReceiptTableRow row;
        row.id = r.id;
        row.docNo = r.docNo;
        if (!r.supplierDocNo.isEmpty())
            row.supplierLine = QStringLiteral("قائمة ") + r.supplierDocLabel();
        row.kind = kindLook(r.docType);
        row.kindLabel = kindLabel(r.docType);
        row.party = r.partyName;
        row.partyLine = r.methodAr();
        if (!r.userName.isEmpty())
            row.partyLine += QStringLiteral(" · ") + r.userName;
        row.lines = Iqd::format(r.itemCount);
        row.amount = Iqd::format(r.totalIqd);
        row.amountOrange = r.isReturn();
        // For a return, a total above what was paid means the rest went to the account: 10,000
        // with 4,000 paid is marked so. For other documents the line gives the amount still owed,
        // if there is one.
        if (r.isReturn()) {
            if (r.totalIqd > r.paidIqd)
                row.amountLine = QStringLiteral("على الحساب");
        } else if (r.unpaidIqd() > 0) {
            row.amountLine = QStringLiteral("متبقٍ ") + Iqd::format(r.unpaidIqd());
        }
        row.date =
            receiptsLtr(r.occurredAt.toString(QStringLiteral("MM-dd")) + QStringLiteral(" · ") +
                        r.occurredAt.toString(QStringLiteral("HH:mm")));
        // Taken from the shown document, not from selectedId, so the marked row is the one the
        // slip describes.
        row.selected = view.shown && view.shown->id == r.id;
        view.rows.push_back(row);
    }
    if (visible.empty()) {
        if (sources.ledger.empty()) {
            view.emptyTitle = QStringLiteral("لا توجد فواتير بعد");
            view.emptyMessage = QStringLiteral("ستظهر الفواتير هنا بعد أول عملية بيع");
        } else {
            view.emptyTitle = QStringLiteral("لا توجد فواتير مطابقة");
            view.emptyMessage = QStringLiteral("جرّب تعديل البحث أو إزالة الفلاتر");
        }
    }
    if (view.shown)
        view.slip = slipOf(*view.shown, sources);
    // On a phone the detail needs an explicit selection; a document shown without one does not
    // open it.
    view.detailOpen = sources.phone && sources.selectedId && view.shown;
    return view;
}

}  // namespace receipts_page_view

// Keeps each keyed subscription beside the key it was opened for, so follow() can tell whether it
// still fits. An empty key means that nothing is followed. Those in fixed have no changing key and
// stay for the holder's life.
struct ReceiptsPageViewHolder::Subscriptions {
    std::optional<ReceiptLedgerKey> ledgerKey;
    ProviderSubscription ledger;
    std::optional<QString> searchKey;
    ProviderSubscription search;
    std::optional<QString> byIdKey;
    ProviderSubscription byId;
    std::optional<QString> linesKey;
    ProviderSubscription lines;
    std::optional<QString> daysKey;
    ProviderSubscription days;
    std::vector<ProviderSubscription> fixed;
};

// The current filters and selection are copied first, because the immediate callbacks below
// already run refresh() with them. m_subs must exist by then too, as follow() uses it.
ReceiptsPageViewHolder::ReceiptsPageViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder(ReceiptsPageView{}, parent),
      m_container(container),
      m_subs(std::make_unique<Subscriptions>()) {
    ReceiptLedgerFilters& filters = container.read(receiptLedgerFiltersProvider);
    SelectedReceipt& selected = container.read(selectedReceiptProvider);
    m_sources.filters = filters.state();
    m_sources.selectedId = selected.state();
    connect(&filters, &StateHolderBase::changed, this, [this, &filters] {
        m_sources.filters = filters.state();
        refresh();
    });
    connect(&selected, &StateHolderBase::changed, this, [this, &selected] {
        m_sources.selectedId = selected.state();
        refresh();
    });
    const auto can = [this](Permission p, bool ReceiptsPageSources::*field) {
        m_subs->fixed.push_back(m_container.listen(canProvider(p),
                                                   [this, field](bool held) {
                                                       m_sources.*field = held;
                                                       refresh();
                                                   },
                                                   {.fireImmediately = true}));
    };
    can(Permission::reprintReceipt, &ReceiptsPageSources::mayReprint);
    can(Permission::returnSale, &ReceiptsPageSources::mayReturn);
    can(Permission::receiveStock, &ReceiptsPageSources::mayReceiveStock);
    m_subs->fixed.push_back(container.listen(receiptTotalsProvider,
                                             [this](const AsyncValue<ReceiptTotals>& totals) {
                                                 m_sources.totals = totals.valueOr({});
                                                 refresh();
                                             },
                                             {.fireImmediately = true}));
    m_subs->fixed.push_back(container.listen(businessDateProvider,
                                             [this](const QString& today) {
                                                 m_sources.today = today;
                                                 refresh();
                                             },
                                             {.fireImmediately = true}));
    refresh();
}

// Defined here because the unique_ptr needs the full Subscriptions type to delete it, and that
// type is defined in this source file.
ReceiptsPageViewHolder::~ReceiptsPageViewHolder() = default;

// Brings each subscription in line with the sources. A key is stored before its listen, because
// fireImmediately can call refresh() from inside it; a nested follow() then finds the key
// unchanged and does not listen again. When a key changes, the old data is dropped first, so it
// does not appear under the new key.
void ReceiptsPageViewHolder::follow() {
    Subscriptions& s = *m_subs;
    const ReceiptFilters& f = m_sources.filters;
    const ReceiptLedgerKey ledgerKey{f.range ? std::optional(f.range->from) : std::nullopt,
                                     f.range ? std::optional(f.range->to) : std::nullopt};
    if (s.ledgerKey != ledgerKey) {
        s.ledgerKey = ledgerKey;
        m_sources.ledger.clear();
        s.ledger = m_container.listen(receiptsProvider(ledgerKey),
                                      [this](const AsyncValue<std::vector<ReceiptRow>>& rows) {
                                          m_sources.ledger = rows.valueOr({});
                                          refresh();
                                      },
                                      {.fireImmediately = true});
    }
    const QString q = f.search.trimmed();
    const std::optional<QString> searchKey = q.isEmpty() ? std::nullopt : std::optional(q);
    if (s.searchKey != searchKey) {
        s.searchKey = searchKey;
        // None means no result yet, which differs from a search that found nothing; it is set only
        // once a value has arrived.
        m_sources.searched.reset();
        s.search = {};
        if (searchKey) {
            s.search = m_container.listen(receiptSearchProvider(ReceiptSearchKey{*searchKey}),
                                          [this](const AsyncValue<std::vector<ReceiptRow>>& rows) {
                                              if (const auto* held = rows.valueOrNull())
                                                  m_sources.searched = *held;
                                              refresh();
                                          },
                                          {.fireImmediately = true});
        }
    }
    // The selected document is followed by id besides the ledger, since it may lie outside the
    // loaded range or limit.
    if (s.byIdKey != m_sources.selectedId) {
        s.byIdKey = m_sources.selectedId;
        m_sources.selectedById.reset();
        s.byId = {};
        if (s.byIdKey) {
            s.byId = m_container.listen(receiptByIdProvider(*s.byIdKey),
                                        [this](const AsyncValue<std::optional<ReceiptRow>>& row) {
                                            m_sources.selectedById = row.valueOr(std::nullopt);
                                            refresh();
                                        },
                                        {.fireImmediately = true});
        }
    }
    // The constructor's first callbacks run before the business date has arrived; without the test
    // for empty, days would be asked for an empty date.
    if (!m_sources.today.isEmpty() && s.daysKey != m_sources.today) {
        s.daysKey = m_sources.today;
        m_sources.days.reset();
        s.days = m_container.listen(receiptDaysProvider(m_sources.today),
                                    [this](const AsyncValue<ReceiptDays>& days) {
                                        if (const auto* held = days.valueOrNull())
                                            m_sources.days = *held;
                                        refresh();
                                    },
                                    {.fireImmediately = true});
    }
    // Worked out last, since the listens above may already have replaced the ledger, the search
    // result or the selected row.
    const std::vector<ReceiptRow> visible =
        receipt_ledger::visible(m_sources.ledger, m_sources.searched, m_sources.filters);
    const auto shown = receipt_ledger::shown(visible, m_sources.selectedId, m_sources.selectedById);
    const std::optional<QString> linesKey = shown ? std::optional(shown->id) : std::nullopt;
    if (s.linesKey != linesKey) {
        s.linesKey = linesKey;
        m_sources.lines.clear();
        // Set back to loading as the lines are cleared, so the new document does not look as if it
        // had none while they are read.
        m_sources.linesLoading = true;
        m_sources.linesFailed = false;
        s.lines = {};
        if (linesKey) {
            s.lines = m_container.listen(receiptLinesProvider(*linesKey),
                                         [this](const AsyncValue<QList<ReturnableLine>>& lines) {
                                             // A reload that still has its earlier value does not
                                             // count as loading, so the lines stay on show; an
                                             // error counts as failed even beside a value.
                                             m_sources.linesLoading =
                                                 lines.isLoading() && !lines.hasValue();
                                             m_sources.linesFailed = lines.hasError();
                                             m_sources.lines = lines.valueOr({});
                                             refresh();
                                         },
                                         {.fireImmediately = true});
        }
    }
}

// The way from a changed source to a new view. Callers write their value into m_sources first,
// since both steps read it: follow() to choose subscriptions, of() to build the state.
void ReceiptsPageViewHolder::refresh() {
    refreshFollowing([this] { follow(); }, [this] { return receipts_page_view::of(m_sources); });
}

// The phone flag belongs to this holder alone, so it is stored and refreshed directly, unlike the
// setters below.
void ReceiptsPageViewHolder::setPhone(bool phone) {
    m_sources.phone = phone;
    refresh();
}

// Writes to the shared filters, not to m_sources; the changed signal connected in the constructor
// copies the new state and refreshes. The other filter setters and the selection work the same
// way.
void ReceiptsPageViewHolder::setSearch(const QString& text) {
    m_container.read(receiptLedgerFiltersProvider).setSearch(text);
}

void ReceiptsPageViewHolder::setKind(std::optional<ReceiptKind> kind) {
    m_container.read(receiptLedgerFiltersProvider).setKind(kind);
}

void ReceiptsPageViewHolder::setMethod(std::optional<ReceiptMethod> method) {
    m_container.read(receiptLedgerFiltersProvider).setMethod(method);
}

void ReceiptsPageViewHolder::setRange(std::optional<ReceiptRange> range) {
    m_container.read(receiptLedgerFiltersProvider).setRange(range);
}

void ReceiptsPageViewHolder::select(const QString& id) {
    m_container.read(selectedReceiptProvider).select(id);
}

// With no id selected, follow() drops the by-id subscription and a phone's detail closes.
void ReceiptsPageViewHolder::clearSelection() {
    m_container.read(selectedReceiptProvider).clear();
}

}  // namespace velora
