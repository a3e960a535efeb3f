/*
 * Turns the purchase form into a posted purchase or opening balance and publishes the progress as
 * state that screens can follow. A submission passes the session gate, a permission check that
 * depends on the kind of paper, and the form's own problem list before anything is written. It
 * then locks the form, awaits the repository, and resets and unlocks the form on success or just
 * unlocks it on failure. Ending opening entry is a separate path that leaves this state alone and
 * switches the form's mode.
 */
#include "features/purchasing/application/purchase_action.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "core/utils/logger.h"
#include "data/purchasing/purchasing_providers.h"
#include "domain/staff/permission.h"
#include "features/purchasing/application/purchase_form_provider.h"

#include <QPointer>

namespace velora {

namespace {

const Logger& purchaseActionLog() {
    static const Logger log(QStringLiteral("purchases"));
    return log;
}

}  // namespace

const StateHolderProvider<PurchaseAction> purchaseActionProvider{
    QStringLiteral("purchaseActionProvider"),
    [](Ref& ref) { return std::make_unique<PurchaseAction>(ref.container()); }};

QString PurchaseAction::unexpectedMessage() {
    return QStringLiteral("تعذّر ترحيل القائمة. أعد المحاولة، وإن تكرّر راجع الدعم.");
}

PurchaseAction::PurchaseAction(ProviderContainer& container, QObject* parent)
    : StateHolder(PurchaseIdle{}, parent), m_container(container) {}

PurchaseState PurchaseAction::reset() {
    setState(PurchaseIdle{});
    return state();
}

// Yields the posted purchase, or none when refused or failed, in which case the state tells why.
// Both the action and the form may be destroyed while the posting is awaited, so each is held
// through a QPointer and tested before use afterwards.
QCoro::Task<std::optional<PostedPurchase>> PurchaseAction::submit(bool continues) {
    QPointer<PurchaseAction> self(this);
    const PostingGate gate = m_container.read(postingGateProvider);
    const auto* gateContext = std::get_if<PostingContext>(&gate);
    if (!gateContext) {
        setState(PurchaseBlocked{});
        co_return std::nullopt;
    }
    const PostingContext context = *gateContext;
    QPointer<PurchaseForm> form(&m_container.read(purchaseFormProvider));
    // A copy, so the checks, the draft and the later reset all work from the same snapshot even if
    // the form changes during the await.
    const PurchaseFormState formState = form->state();
    if (!formState.opening) {
        if (!m_container.read(canProvider(Permission::receiveStock))) {
            setState(PurchaseFailed{
                SaleFailure::notPermitted(permissions::label(Permission::receiveStock))});
            co_return std::nullopt;
        }
    } else if (!m_container.read(openingBalanceOfferedProvider)) {
        // Opening stock is no longer offered (another person unlocked, or
        // opening entry was finished elsewhere).
        setState(PurchaseFailed{
            SaleFailure::notPermitted(permissions::label(Permission::manageSettings))});
        co_return std::nullopt;
    }
    const Clock* clock = m_container.read(clockProvider);
    // The day is taken in local time: at 23:30 UTC on a UTC+3 device, it is already tomorrow.
    const QStringList problems = formState.problems(clock->now().toLocalTime().date());
    if (!problems.isEmpty()) {
        setState(PurchaseIncomplete{problems.first()});
        co_return std::nullopt;
    }

    setState(PurchasePosting{});
    form->lock();
    const bool opening = formState.opening;
    try {
        PurchaseDraft draft = formState.toDraft();
        if (continues)
            draft = draft.continuingSupplierDoc();
        const auto repository = m_container.read(purchaseRepositoryProvider);
        // Fetched before the first co_await, because m_container belongs to this object, which may
        // be gone once the coroutine resumes.
        const auto access = m_container.read(openingBalanceAccessRepositoryProvider);
        auto posting = opening ? repository->postOpening(context, draft)
                               : repository->postPurchase(context, draft);
        const PostedPurchase posted = co_await std::move(posting);
        if (posted.alreadyPosted)
            purchaseActionLog().info(
                QStringLiteral("Retry found ") +
                (posted.opening ? QStringLiteral("the opening balance") : posted.docNo) +
                QStringLiteral(" already posted; treating as success"));
        // The draft is posted: whatever follows, the form starts afresh, and
        // what was scanned meanwhile goes onto the new one.
        if (form) {
            // Passing the submitted mode keeps an opening entry in opening mode, ready for its
            // next batch.
            form->reset(opening);
            form->unlock();
        }
        std::optional<QString> warning;
        if (posted.opening) {
            // A failure here must not reach the outer handlers: they would report PurchaseFailed
            // for stock that is already posted. It becomes a warning on the success state instead.
            try {
                auto marking = access->setInProgress(true);
                co_await std::move(marking);
            } catch (...) {
                purchaseActionLog().warning(
                    QStringLiteral("Opening balance posted, but marking it in progress failed"),
                    QStringLiteral("see the error below"));
                purchaseActionLog().severe(QStringLiteral("Marking opening entry failed"),
                                           std::current_exception());
                warning = QStringLiteral(
                    "رُحّل الرصيد الافتتاحي، لكن تعذّر إبقاء إدخاله مفتوحاً. افتحه من الإعدادات "
                    "إن احتجت إليه.");
            }
        }
        if (self)
            setState(PurchasePosted{warning});
        co_return posted;
    } catch (const SaleFailure& failure) {
        purchaseActionLog().warning(QStringLiteral("Purchase refused: ") + failure.code() +
                                    QStringLiteral(" — ") + failure.message());
        if (form)
            form->unlock();
        if (self)
            setState(PurchaseFailed{failure});
    } catch (...) {
        purchaseActionLog().severe(QStringLiteral("Purchase failed unexpectedly"),
                                   std::current_exception());
        if (form)
            form->unlock();
        if (self)
            setState(
                PurchaseFailed{SaleFailure(QStringLiteral("unexpected"), unexpectedMessage())});
    }
    co_return std::nullopt;
}

// Yields false, changing nothing, while an opening draft still has lines. If the write throws, the
// exception goes to the caller and the form keeps its mode, since the switch comes only after the
// await.
QCoro::Task<bool> PurchaseAction::finishOpening() {
    QPointer<PurchaseForm> form(&m_container.read(purchaseFormProvider));
    if (form->state().opening && !form->state().lines.isEmpty())
        co_return false;
    const auto access = m_container.read(openingBalanceAccessRepositoryProvider);
    auto marking = access->setInProgress(false);
    co_await std::move(marking);
    if (form)
        form->setOpening(false);
    co_return true;
}

}  // namespace velora
