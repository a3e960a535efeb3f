/*
 * Gathers what one product's sheet shows from four providers into a single state, and starts the
 * deletion of that product. A change in the catalogue, the ledger, the permission or the delete
 * blocker leads to refresh(), which rereads all four and replaces the state as a whole. remove()
 * reads the repository and the posting gate at the moment of the call, and reports a closed gate
 * or a failure through `refused` without changing the state itself.
 */
#include "features/catalogue/application/product_sheet_view.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "data/catalogue/catalogue_providers.h"
#include "data/catalogue/product_editor_repository.h"
#include "data/inventory/movement_providers.h"

#include <QPointer>

namespace velora {

ProductSheetViewHolder::ProductSheetViewHolder(ProviderContainer& container, QString productId,
                                               QObject* parent)
    : StateHolder<ProductSheetSources>(ProductSheetSources{}, parent),
      m_container(container),
      m_productId(std::move(productId)) {
    auto rebuild = [this](const auto&) { refresh(); };
    container.listen(catalogueProvider, this, rebuild);
    container.listen(productLedgerProvider(m_productId), this, rebuild);
    container.listen(canProvider(Permission::manageProducts), this, rebuild);
    container.listen(productDeleteBlockerProvider(m_productId), this, rebuild);
    refresh();
}

void ProductSheetViewHolder::refresh() {
    ProductSheetSources s;
    for (const CatalogueItem& it : m_container.read(catalogueProvider).valueOr(CatalogueList{})) {
        if (it.id == m_productId) {
            s.item = it;
            break;
        }
    }
    s.ledger = m_container.read(productLedgerProvider(m_productId)).valueOr(ProductLedger{});
    s.mayManage = m_container.read(canProvider(Permission::manageProducts));
    const auto blocker = m_container.read(productDeleteBlockerProvider(m_productId));
    // An answer that is missing or still loading counts as not deletable. hasValue() tells whether
    // an answer arrived, the inner has_value() whether it names a blocker, so the first test must
    // come before the dereference.
    s.deletable = blocker.hasValue() && !blocker.isLoading() && !blocker.valueOrNull()->has_value();
    setState(std::move(s));
}

void ProductSheetViewHolder::remove() {
    auto repository = m_container.read(productEditorRepositoryProvider);
    const PostingGate gate = m_container.read(postingGateProvider);
    const auto* posting = std::get_if<PostingContext>(&gate);
    if (!posting) {
        // Every catalogue write carries the open shift it was made in.
        emit refused(QStringLiteral("افتح وردية أولاً ثم احذف المادة."));
        return;
    }
    // The lambda captures nothing and takes its arguments by value, so the coroutine keeps its own
    // copies after remove() has returned. The QPointer turns null if the holder is destroyed
    // meanwhile, and the refusal is then dropped.
    auto run = [](QPointer<ProductSheetViewHolder> self,
                  std::shared_ptr<ProductEditorRepository> repository, PostingContext posting,
                  QString id) -> QCoro::Task<> {
        try {
            auto task = repository->deleteProduct(posting, id);
            co_await std::move(task);
        } catch (const ProductEditorFailure& failure) {
            if (self)
                emit self->refused(failure.message());
        }
    };
    runUnawaited(run(this, repository, *posting, m_productId));
}

}  // namespace velora
