/*
 * Posts a customer return against a sale and publishes its progress as a ReturnState. submit()
 * passes through the posting gate, the return permission and the choice of pieces in that order,
 * and a stop at one of them sets a state and answers none before the repository is touched. The
 * draft id comes from a key that outlives failed attempts, so a repeated submit posts under the
 * same id. After a success the sale's cached lines and rounding are invalidated, and the cash part
 * goes to the afterwards provider, which prints or opens the drawer without holding up the result.
 */
#include "features/receipts/application/return_action.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "core/utils/logger.h"
#include "data/sale/receipt_providers.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "domain/staff/permission.h"
#include "features/printing/application/printing.h"
#include "features/receipts/application/receipt_providers.h"

#include <QPointer>

#include <exception>

namespace velora {

namespace {

const Logger& returnActionLog() {
    static const Logger logger(QStringLiteral("returns"));
    return logger;
}

}  // namespace

namespace return_gate {

// Every gate case but PostingContext is wrapped as it is, so a case added to PostingGate but not
// to ClosedGate stops compiling here instead of passing as open.
std::optional<ClosedGate> closedOf(const PostingGate& gate) {
    return std::visit(
        [](const auto& g) -> std::optional<ClosedGate> {
            using G = std::decay_t<decltype(g)>;
            if constexpr (std::is_same_v<G, PostingContext>)
                return std::nullopt;
            else
                return ClosedGate{g};
        },
        static_cast<const PostingGate::variant&>(gate));
}

// The last branch takes whatever is not named above it, which today is NoTerminal; a new
// ClosedGate case would get that wording without a compile error.
QString reason(const ClosedGate& gate) {
    return std::visit(
        [](const auto& g) -> QString {
            using G = std::decay_t<decltype(g)>;
            if constexpr (std::is_same_v<G, SessionLoading>)
                return QStringLiteral("جارٍ تحميل بيانات الجلسة…");
            else if constexpr (std::is_same_v<G, DayClosed>)
                return QStringLiteral("تم إغلاق يوم العمل (") + isolate(g.businessDate) +
                       QStringLiteral(") — لا يمكن ترحيل مردود فيه.");
            else if constexpr (std::is_same_v<G, NoOpenShift>)
                return QStringLiteral("لا توجد جلسة نقدية مفتوحة — افتح الصندوق أولاً.");
            else
                return QStringLiteral(
                    "لا يمكن ترحيل مردود الآن — تحقّق من تسجيل هذا الجهاز "
                    "وحالته.");
        },
        gate);
}

}  // namespace return_gate

// At most one of the two drawer flags is set, so the drawer is not opened twice. With 5000 in
// cash, automatic receipts give a print that opens the drawer, and without them a bare kick; with
// 0 in cash the drawer stays shut either way.
ReturnAfterwardsPlan planAfterReturn(bool autoReceipt, std::int64_t cashIqd) {
    ReturnAfterwardsPlan plan;
    const bool cashOut = cashIqd > 0;
    plan.printReceipt = autoReceipt;
    plan.drawerWithReceipt = autoReceipt && cashOut;
    plan.kickDrawer = !autoReceipt && cashOut;
    return plan;
}

const Provider<ReturnAfterwards> returnAfterwardsProvider{
    QStringLiteral("returnAfterwardsProvider"), [](Ref& ref) {
        // The callback can be kept longer than the container, so it holds a guarded pointer and
        // does nothing once the container is gone.
        QPointer<ProviderContainer> container(&ref.container());
        ReturnAfterwards afterwards;
        afterwards.posted = [container](const QString& returnId, std::int64_t cashIqd) {
            if (!container)
                return;
            Printing& printing = container->read(printingProvider);
            // The print setting is read at the time of posting, so a change to it applies from the
            // next return.
            const ReturnAfterwardsPlan plan =
                planAfterReturn(printing.currentConfig().autoPrintReceipt, cashIqd);
            const bool drawer = plan.drawerWithReceipt;
            if (plan.printReceipt) {
                // The values go in as parameters, not captures: a coroutine copies its parameters
                // into its frame, while captures would die with the temporary lambda.
                runUnawaited([](QPointer<Printing> p, QString id, bool open) -> QCoro::Task<> {
                    if (!p)
                        co_return;
                    auto printed = p->receipt(id, ReceiptPrintOptions{false, open});
                    co_await std::move(printed);
                }(&printing, returnId, drawer));
            } else if (plan.kickDrawer) {
                runUnawaited([](QPointer<Printing> p) -> QCoro::Task<> {
                    if (!p)
                        co_return;
                    auto kicked = p->kickDrawer();
                    co_await std::move(kicked);
                }(&printing));
            }
        };
        return afterwards;
    }};

ReturnAction::ReturnAction(ProviderContainer& container, QObject* parent)
    : StateHolder(ReturnIdle{}, parent), m_container(container) {}

void ReturnAction::reset() {
    m_key = ReturnDraftKey();
    setState(ReturnIdle{});
}

// The arguments are taken by value because the coroutine suspends while posting and the caller's
// objects may be gone by then.
QCoro::Task<std::optional<PostedReturn>> ReturnAction::submit(
    QList<ReturnableLine> lines, QString saleDocNo, QString saleId,
    QHash<QString, std::int64_t> quantities, QString reason, PaymentKind refundKind) {
    QPointer<ReturnAction> self(this);
    const PostingGate gate = m_container.read(postingGateProvider);
    if (const auto closed = return_gate::closedOf(gate)) {
        setState(ReturnBlocked{*closed});
        co_return std::nullopt;
    }
    // closedOf() gave none, so the gate holds a context and this get does not throw.
    const PostingContext context = std::get<PostingContext>(gate);
    if (!m_container.read(canProvider(Permission::returnSale))) {
        setState(
            ReturnFailed{SaleFailure::notPermitted(permissions::label(Permission::returnSale))});
        co_return std::nullopt;
    }
    ReturnDraft draft;
    draft.id = m_key.id();
    draft.saleId = saleId;
    draft.saleDocNo = saleDocNo;
    draft.refundKind = refundKind;
    draft.note = reason.trimmed();
    // Walking the lines rather than the quantities drops ids that match no line and keeps the
    // draft in the order of the lines.
    for (const ReturnableLine& line : lines) {
        const std::int64_t qty = quantities.value(line.invoiceItemId, 0);
        if (qty >= 1)
            draft.lines.push_back(ReturnDraftLine{line, qty});
    }
    if (draft.lines.isEmpty()) {
        setState(ReturnFailed{SaleFailure::emptyCart()});
        co_return std::nullopt;
    }
    setState(ReturnPosting{});
    // The local shared pointer keeps the repository alive across the suspension below.
    const std::shared_ptr<ReturnsRepository> returns = m_container.read(returnsRepositoryProvider);
    std::optional<PostedReturn> posted;
    std::optional<SaleFailure> refused;
    std::exception_ptr error;
    try {
        auto posting = returns->postSaleReturn(context, draft);
        posted = co_await std::move(posting);
    } catch (const SaleFailure& failure) {
        // The outcome is carried out of the handlers so that it is logged below even when this
        // object has been destroyed in the meantime.
        refused = failure;
    } catch (...) {
        error = std::current_exception();
    }
    if (posted) {
        returnActionLog().info(QStringLiteral("Posted ") + posted->docNo +
                               QStringLiteral(" refunding ") + QString::number(posted->totalIqd) +
                               QStringLiteral(" against ") + saleDocNo);
    } else if (refused) {
        returnActionLog().warning(QStringLiteral("Return refused: ") + refused->code());
    } else {
        returnActionLog().severe(
            QStringLiteral("Return against ") + saleDocNo + QStringLiteral(" could not post"),
            error);
    }
    // From here on members are used, so a destroyed action stops now; the caller still gets the
    // result from the local copy.
    if (!self)
        co_return posted;
    if (posted) {
        m_key.posted();
        // The posted state is set before the invalidations, so listeners already see the return as
        // done when the lines and rounding are read again.
        setState(ReturnPosted{*posted});
        m_container.invalidate(receiptLinesProvider(saleId));
        m_container.invalidate(returnRoundingProvider(saleId));
        const ReturnAfterwards afterwards = m_container.read(returnAfterwardsProvider);
        // The cash part is what did not go to the account: a total of 10000 with 4000 to the
        // account passes 6000. The id is taken from the draft, since the key has already been told
        // of the posting.
        if (afterwards.posted)
            afterwards.posted(draft.id, posted->totalIqd - posted->toAccountIqd);
    } else if (refused) {
        setState(ReturnFailed{*refused});
    } else {
        setState(ReturnErrored{});
    }
    co_return posted;
}

const StateHolderProvider<ReturnAction> returnActionProvider{
    QStringLiteral("returnActionProvider"),
    [](Ref& ref) { return std::make_unique<ReturnAction>(ref.container()); }};

}  // namespace velora
