/*
 * Drives the kit editor's writes and code lookup and keeps the kits listing current, with no
 * widgets of its own. The editor holder publishes one KitEditorState: save and remove set it busy,
 * run a coroutine through the kit write functions, and end in either an error with busy cleared or
 * a done result with busy kept. Lookups and catalogue changes go out as signals instead and leave
 * that state untouched. The listing holder rereads its providers on a change and publishes them as
 * one value.
 */
#include "features/kits/application/kit_editor_view.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "data/catalogue/catalogue_providers.h"
#include "data/kits/kit_providers.h"
#include "domain/catalogue/catalogue_search.h"
#include "features/kits/application/kit_notifiers.h"

#include <QPointer>
#include <QSet>

namespace velora {

QString toString(KitEditOutcome outcome) {
    switch (outcome) {
        case KitEditOutcome::created:
            return QStringLiteral("KitEditOutcome.created");
        case KitEditOutcome::saved:
            return QStringLiteral("KitEditOutcome.saved");
        // Leaves the switch for the return below it, so the function has a value on every path
        // without a default case.
        case KitEditOutcome::deleted:
            break;
    }
    return QStringLiteral("KitEditOutcome.deleted");
}

KitEditorViewHolder::KitEditorViewHolder(ProviderContainer& container, std::optional<Kit> kit,
                                         QObject* parent)
    : StateHolder<KitEditorState>(KitEditorState{}, parent),
      m_container(container),
      m_kit(std::move(kit)) {
    container.listen(catalogueProvider, this, [this](const auto&) { emit catalogueChanged(); });
    // save reads the pharmacy without awaiting it; the empty callback only keeps this holder
    // subscribed to the provider.
    container.listen(pharmacyProvider, this, [](const auto&) {});
}

CatalogueList KitEditorViewHolder::catalogue() const {
    return m_container.read(catalogueProvider).valueOr({});
}

void KitEditorViewHolder::resolve(const QString& text) {
    // The coroutine takes what it needs as parameters and captures nothing: parameters are kept in
    // its frame, while captures would go with the lambda object when resolve returns. The holder
    // goes in as a QPointer since the dialog can close during the lookup.
    auto run = [](QPointer<KitEditorViewHolder> self, ProviderContainer& container,
                  QString text) -> QCoro::Task<> {
        const auto repository = container.read(catalogueRepositoryProvider);
        auto task = repository->resolveBarcode(text);
        const QList<BarcodeMatch> matches = co_await std::move(task);
        if (!self)
            co_return;
        // Read after the wait, so a catalogue that loaded meanwhile counts.
        const CatalogueList all = self->catalogue();
        QSet<QString> known;
        for (const CatalogueItem& item : all)
            known.insert(item.id);
        QStringList ids;
        for (const BarcodeMatch& match : matches) {
            // Several matches of one product count once and unknown products drop out: matches A,
            // A, X with X outside the catalogue leave one id, and A is sent.
            if (known.contains(match.productId) && !ids.contains(match.productId))
                ids.append(match.productId);
        }
        if (ids.size() == 1) {
            emit self->found(ids.first());
            co_return;
        }
        // Reached with no known product and also with several; only a single hit by name is then
        // sent.
        const auto named = searchCatalogue(all, text.toLower());
        if (named.size() == 1)
            emit self->found(named.first().id);
    };
    runUnawaited(run(this, m_container, text));
}

void KitEditorViewHolder::failed(const QString& message) {
    setState(KitEditorState{.busy = false, .error = message, .done = std::nullopt});
}

void KitEditorViewHolder::save(const QString& name, const std::optional<QString>& note, bool active,
                               const QList<KitLineInput>& lines) {
    if (state().busy)
        return;
    const auto pharmacy = m_container.read(pharmacyProvider).valueOr(std::nullopt);
    if (!pharmacy)
        return;
    // Busy is set before the coroutine starts, so a second call is refused; the old error stays in
    // the state until the outcome is known.
    setState(KitEditorState{.busy = true, .error = state().error, .done = std::nullopt});
    auto run = [](QPointer<KitEditorViewHolder> self, ProviderContainer& container,
                  std::optional<QString> id, QString name, std::optional<QString> note, bool active,
                  QList<KitLineInput> lines, QString pharmacyId, bool created) -> QCoro::Task<> {
        try {
            auto task = saveKit(&container, id, name, note, active, lines, pharmacyId);
            co_await std::move(task);
        } catch (const KitFailure& failure) {
            if (self)
                self->failed(failure.message());
            co_return;
        } catch (const std::exception&) {
            if (self)
                self->failed(QStringLiteral("تعذّر حفظ المجموعة — لم يتغيّر شيء"));
            co_return;
        }
        if (self) {
            // Busy stays true after success, so nothing can be written again while the dialog
            // closes.
            self->setState(KitEditorState{
                .busy = true,
                .error = self->state().error,
                .done = KitEditResult{created ? KitEditOutcome::created : KitEditOutcome::saved,
                                      name}});
        }
    };
    runUnawaited(run(this, m_container, m_kit ? std::optional<QString>(m_kit->id) : std::nullopt,
                     name, note, active, lines, pharmacy->id, !m_kit.has_value()));
}

void KitEditorViewHolder::remove() {
    // A new kit has no stored record to delete.
    if (state().busy || !m_kit)
        return;
    setState(KitEditorState{.busy = true, .error = state().error, .done = std::nullopt});
    auto run = [](QPointer<KitEditorViewHolder> self, ProviderContainer& container, QString id,
                  QString storedName) -> QCoro::Task<> {
        try {
            auto task = deleteKit(&container, id);
            co_await std::move(task);
        } catch (const KitFailure& failure) {
            if (self)
                self->failed(failure.message());
            co_return;
        } catch (const std::exception&) {
            if (self)
                self->failed(QStringLiteral("تعذّر حذف المجموعة — لم يتغيّر شيء"));
            co_return;
        }
        if (self) {
            self->setState(
                KitEditorState{.busy = true,
                               .error = self->state().error,
                               .done = KitEditResult{KitEditOutcome::deleted, storedName}});
        }
    };
    runUnawaited(run(this, m_container, m_kit->id, m_kit->name));
}

KitListingHolder::KitListingHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<KitListing>(KitListing{}, parent), m_container(container) {
    // One handler rereads everything, so a change in any source publishes a whole listing.
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(resolvedKitsProvider, this, redraw);
    container.listen(activeKitsProvider, this, redraw);
    container.listen(canProvider(Permission::manageKits), this, redraw);
    refresh();
}

void KitListingHolder::refresh() {
    setState(KitListing{.all = m_container.read(resolvedKitsProvider),
                        .active = m_container.read(activeKitsProvider),
                        .mayManage = m_container.read(canProvider(Permission::manageKits))});
}

}  // namespace velora
