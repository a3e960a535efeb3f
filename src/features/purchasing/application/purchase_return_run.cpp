/*
 * Carries one supplier return from the dialog to the text that tells how it went. The draft the
 * dialog closes with goes to the repository in one post, and the result comes back as an outcome
 * with either a refusal or a message. A closed dialog and a draft without lines both end early
 * with an empty outcome, before the repository is read.
 */
#include "features/purchasing/application/purchase_return_run.h"

#include "core/providers/provider_container.h"
#include "data/purchasing/purchase_return_providers.h"
#include "domain/common/iqd.h"
#include "domain/purchasing/purchase_return_failure.h"
#include "features/purchasing/application/purchase_return_dialog_view.h"
#include "features/purchasing/presentation/purchase_return_dialog.h"

#include <QPointer>
#include <QWidget>

namespace velora {

namespace purchase_return_run {

QString issuedText(int documents, std::int64_t value) {
    // The singular wording carries no number, so a count of 0 reads like 1.
    if (documents <= 1)
        return QStringLiteral("صدر مستند إرجاع بقيمة ") + Iqd::withSymbol(value);
    return QStringLiteral("صدرت ") + Iqd::format(documents) +
           QStringLiteral(" مستندات إرجاع بقيمة ") + Iqd::withSymbol(value);
}

}  // namespace purchase_return_run

QCoro::Task<PurchaseReturnOutcome> runPurchaseReturn(QWidget* context, ProviderContainer& container,
                                                     PostingContext posting,
                                                     PurchaseReturnRunOptions options) {
    ProviderContainer* c = &container;
    // Each call is made before its await: no temporaries inside the await.
    auto asking = showPurchaseReturnDialog(context, container, options.expiringOnly, options.scan);
    const std::optional<PurchaseReturnDraft> draft = co_await std::move(asking);
    if (!draft || draft->lines.isEmpty())
        co_return PurchaseReturnOutcome{};
    const std::shared_ptr<PurchaseReturnRepository> repository =
        c->read(purchaseReturnRepositoryProvider);
    QStringList documents;
    // The try covers the await as well as the call, as a task hands on its exception only when it
    // is awaited.
    try {
        auto posted = repository->post(std::move(posting), draft->lines, draft->note, draft->reason,
                                       draft->settlement);
        documents = co_await std::move(posted);
    } catch (const PurchaseReturnFailure& refused) {
        co_return PurchaseReturnOutcome{refused.message(), std::nullopt};
    }
    // The count comes from what was posted, the value from the draft: 3 pieces at 1,000 and 2 at
    // 500 read as 4,000.
    co_return PurchaseReturnOutcome{
        std::nullopt,
        purchase_return_run::issuedText(static_cast<int>(documents.size()),
                                        purchase_return_dialog_view::valueOf(draft->lines))};
}

}  // namespace velora
