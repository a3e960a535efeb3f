/*
 * Holds the state behind the categories page and its dialogs, and runs their writes as coroutines
 * that nobody awaits. Provider changes are copied into the holders' state, which the views draw
 * from. Both dialog saves go the same way: they refuse to start while busy, publish busy, await
 * the write, then publish the outcome if the holder still exists. After a success they stay busy,
 * so no second save can start before the dialog closes. Alias writes keep no state, and adding one
 * answers by signal.
 */
#include "features/catalogue/application/catalogue_admin_holders.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/utils/async.h"
#include "core/utils/logger.h"
#include "data/catalogue/catalogue_providers.h"
#include "data/catalogue/generic_alias_repository.h"

#include <QPointer>

namespace velora {

CatalogueAdminHolder::CatalogueAdminHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<CatalogueAdminSources>(CatalogueAdminSources{}, parent), m_container(container) {
    // One handler serves all five providers: it ignores the value it is given and reads everything
    // again, so the state is always a full set.
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(categoriesProvider, this, redraw);
    container.listen(unfiledProductCountProvider, this, redraw);
    container.listen(catalogueFormCountsProvider, this, redraw);
    container.listen(genericAliasesProvider, this, redraw);
    container.listen(canProvider(Permission::manageProducts), this, redraw);
    refresh();
}

void CatalogueAdminHolder::refresh() {
    // A provider that has no value yet counts as empty or 0, so a reader of this state cannot tell
    // a list that is loading from one that is empty.
    setState(CatalogueAdminSources{
        .categories = m_container.read(categoriesProvider).valueOr({}),
        .unfiled = m_container.read(unfiledProductCountProvider).valueOr(0),
        .formCounts = m_container.read(catalogueFormCountsProvider).valueOr(FormCounts{}),
        .aliases = m_container.read(genericAliasesProvider).valueOr({}),
        .mayManage = m_container.read(canProvider(Permission::manageProducts))});
}

CategoryFormViewHolder::CategoryFormViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<CategoryFormState>(CategoryFormState{}, parent), m_container(container) {}

void CategoryFormViewHolder::nameEdited() {
    // Only the taken mark is dropped; an earlier failure message stays until a save replaces it.
    CategoryFormState next = state();
    next.taken = false;
    setState(std::move(next));
}

void CategoryFormViewHolder::fail(const QString& message) {
    // Clears busy as well, which lets the user save again after the message.
    setState(CategoryFormState{.busy = false, .taken = false, .failure = message, .savedId = {}});
}

void CategoryFormViewHolder::save(catalogue_writes::CategoryDraft draft) {
    // A second tap during a save is ignored; otherwise the same draft could be written twice.
    if (state().busy)
        return;
    setState(CategoryFormState{.busy = true, .taken = false, .failure = {}, .savedId = {}});
    // Captures nothing on purpose: parameters are kept in the coroutine's frame, while captures
    // would die with the lambda when save() returns. The container is still a reference, so it
    // must outlive the save.
    auto run = [](QPointer<CategoryFormViewHolder> self, ProviderContainer& container,
                  catalogue_writes::CategoryDraft draft) -> QCoro::Task<> {
        try {
            auto check = catalogue_writes::categoryNameTaken(container, draft.id, draft.name);
            const auto taken = co_await std::move(check);
            // If the dialog has closed during the name check, the save ends here and nothing is
            // written.
            if (!self)
                co_return;
            if (!taken) {
                // No pharmacy loaded: nothing is written.
                self->setState(CategoryFormState{});
                co_return;
            }
            // The answer has three cases: none ended the save above, true marks the name as taken,
            // and false goes on to the write.
            if (*taken) {
                self->setState(
                    CategoryFormState{.busy = false, .taken = true, .failure = {}, .savedId = {}});
                co_return;
            }
            auto write = catalogue_writes::saveCategory(container, draft);
            const auto id = co_await std::move(write);
            // By now the write has been awaited; if the holder has gone, only the answer is
            // dropped.
            if (!self)
                co_return;
            if (id) {
                // Busy stays true beside the id, so the save cannot be started again while the
                // dialog closes.
                self->setState(
                    CategoryFormState{.busy = true, .taken = false, .failure = {}, .savedId = *id});
                co_return;
            }
            // The write gave no id: the dialog is free again, with no message.
            self->setState(CategoryFormState{});
        } catch (const CatalogueWriteRefused& refused) {
            if (self)
                self->fail(refused.message());
        } catch (const CategoryFailure& failure) {
            if (self)
                self->fail(failure.message());
        } catch (const std::exception& e) {
            // Logged before the holder is tested, so the error is recorded even when the dialog
            // has gone. The refusals above carry their own text for the user and are not logged.
            Logger(QStringLiteral("catalogue"))
                .severe(QStringLiteral("Saving a category failed"), QString::fromUtf8(e.what()));
            if (self)
                self->fail(QStringLiteral("تعذّر حفظ التصنيف. حاول مرة أخرى."));
        }
    };
    runUnawaited(run(this, m_container, std::move(draft)));
}

DosageFormsViewHolder::DosageFormsViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<DosageFormsState>(DosageFormsState{}, parent), m_container(container) {
    auto counted = [this] {
        // Starts from the present state, so that counts arriving in the middle of a save do not
        // wipe its busy flag or failure.
        DosageFormsState next = state();
        next.counts = m_container.read(catalogueFormCountsProvider).valueOr(FormCounts{});
        setState(std::move(next));
    };
    container.listen(catalogueFormCountsProvider, this, [counted](const auto&) { counted(); });
    counted();
}

std::int64_t DosageFormsViewHolder::countOf(DosageForm form) const {
    for (const auto& [f, n] : state().counts) {
        if (f == form)
            return n;
    }
    // A form without an entry has no products, or the counts are still loading.
    return 0;
}

void DosageFormsViewHolder::setSave(bool busy, QString failure, bool saved) {
    // The three save fields change together and the counts are kept.
    DosageFormsState next = state();
    next.busy = busy;
    next.failure = std::move(failure);
    next.saved = saved;
    setState(std::move(next));
}

void DosageFormsViewHolder::save(QList<FormEntry> entries) {
    if (state().busy)
        return;
    setSave(true, QString(), false);
    auto run = [](QPointer<DosageFormsViewHolder> self, ProviderContainer& container,
                  QList<FormEntry> list) -> QCoro::Task<> {
        // Declared outside the try so that all unsuccessful ends share the last step. A write that
        // answers false gets there with an empty text, which frees the dialog without a message.
        QString failure;
        try {
            auto task = catalogue_writes::saveDosageForms(container, list);
            const bool saved = co_await std::move(task);
            if (!self)
                co_return;
            if (saved) {
                self->setSave(true, QString(), true);
                co_return;
            }
        } catch (const CatalogueWriteRefused& refused) {
            failure = refused.message();
        } catch (const std::exception& e) {
            Logger(QStringLiteral("catalogue"))
                .severe(QStringLiteral("Saving the dosage-form list failed"),
                        QString::fromUtf8(e.what()));
            failure = QStringLiteral("تعذّر حفظ القائمة. حاول مرة أخرى.");
        }
        if (self)
            self->setSave(false, failure, false);
    };
    runUnawaited(run(this, m_container, std::move(entries)));
}

AliasWrites::AliasWrites(ProviderContainer& container, QObject* parent)
    : QObject(parent), m_container(container) {}

void AliasWrites::add(const QString& key, const QString& genericName, const QString& alias) {
    // The strings are taken by value, because the caller's references may be gone once the
    // coroutine first waits. There is no busy test: several rows may add at once, and the key
    // tells their answers apart.
    auto run = [](QPointer<AliasWrites> self, ProviderContainer& container, QString key,
                  QString generic, QString text) -> QCoro::Task<> {
        try {
            // The order turns round here: the alias comes first, then the generic name.
            auto task = catalogue_writes::addAlias(container, text, generic);
            const auto added = co_await std::move(task);
            if (self && added)
                emit self->added(key);
        } catch (const GenericAliasFailure& failure) {
            if (self)
                emit self->refused(key, failure.message());
        } catch (const CatalogueWriteRefused& refused) {
            if (self)
                emit self->refused(key, refused.message());
        }
    };
    runUnawaited(run(this, m_container, key, genericName, alias));
}

void AliasWrites::remove(const QString& alias, const QString& genericName) {
    // Not tied to this object and followed by no signal, so the row that asked hears nothing from
    // here.
    runUnawaited(catalogue_writes::removeAlias(m_container, alias, genericName));
}

}  // namespace velora
