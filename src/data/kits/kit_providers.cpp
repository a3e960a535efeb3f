/*
 * Serves the stored kits as a live list, joins them to the catalogue and narrows the result to
 * active kits. Each provider watches the one before it, so a change in the kits or the catalogue
 * passes down to the resolved and the active lists. Only the first two touch the repository; the
 * rest is computed in memory.
 */
#include "data/kits/kit_providers.h"

#include "core/providers/async_helpers.h"
#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"
#include "data/catalogue/catalogue_providers.h"

#include <QSet>

namespace velora {

const Provider<std::shared_ptr<KitRepository>> kitRepositoryProvider{
    QStringLiteral("kitRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<KitRepository>(ref.watch(databaseProvider),
                                               *ref.watch(clockProvider));
    }};

const StreamProvider<QList<Kit>> kitsProvider{
    QStringLiteral("kitsProvider"),
    fromWatchedQuery([](Ref& ref) { return ref.watch(kitRepositoryProvider)->watchKits(); }),
    Lifetime::KeepAlive};

const Provider<QList<ResolvedKit>> resolvedKitsProvider{
    QStringLiteral("resolvedKitsProvider"), [](Ref& ref) {
        const QList<Kit> kits = currentOrNone(ref.watch(kitsProvider)).value_or(QList<Kit>{});
        const auto list = currentOrNone(ref.watch(catalogueProvider));
        // Only the kits' products are copied out of the catalogue, which may
        // hold tens of thousands of items.
        QSet<QString> wanted;
        for (const Kit& kit : kits) {
            for (const KitLine& line : kit.lines)
                wanted.insert(line.productId);
        }
        QHash<QString, CatalogueItem> byId;
        // Until the catalogue has loaded, the map stays empty and each kit is still resolved,
        // against no products.
        if (list && !wanted.isEmpty()) {
            for (const CatalogueItem& item : *list) {
                // The catalogue is walked once for all kits together. If an id occurs twice, the
                // first item is kept.
                if (wanted.contains(item.id) && !byId.contains(item.id))
                    byId.insert(item.id, item);
            }
        }
        QList<ResolvedKit> resolved;
        resolved.reserve(kits.size());
        for (const Kit& kit : kits)
            resolved.append(ResolvedKit::resolve(kit, byId));
        return resolved;
    }};

const Provider<QList<ResolvedKit>> activeKitsProvider{
    QStringLiteral("activeKitsProvider"), [](Ref& ref) {
        // Filters the joined list, so the order of the kits carries over.
        QList<ResolvedKit> active;
        for (const ResolvedKit& kit : ref.watch(resolvedKitsProvider)) {
            if (kit.kit.isActive)
                active.append(kit);
        }
        return active;
    }};

}  // namespace velora
