/*
 * Gathers device preferences, logo and dosage forms from their providers into one state the shell
 * can follow, and writes preferences back through their repositories. A change in a followed
 * source rebuilds the whole state from fresh reads, so no partial update has to be merged. The
 * save functions hand back a task without awaiting it, and saveInBackground runs such a task to
 * its end.
 */
#include "features/shell/application/shell_sources.h"

#include "core/providers/provider_container.h"
#include "core/utils/async.h"
#include "data/boot/boot_providers.h"
#include "data/catalogue/catalogue_providers.h"
#include "data/pharmacy/pharmacy_logo_providers.h"
#include "data/preferences/display_preference_providers.h"
#include "data/preferences/rail_preference_providers.h"

namespace velora {

ShellPreferences::ShellPreferences(ProviderContainer& container, QObject* parent)
    : StateHolder<ShellPreferencesState>(ShellPreferencesState{}, parent), m_container(container) {
    auto again = [this](const auto&) { refresh(); };
    container.listen(railKeysProvider, this, again);
    container.listen(phoneRailKeysProvider, this, again);
    container.listen(sellModeProvider, this, again);
    container.listen(homeSkipProvider, this, again);
    container.listen(pharmacyLogoProvider, this, again);
    container.listen(dosageFormCatalogueProvider, this, again);
    refresh();
}

void ShellPreferences::refresh() {
    ShellPreferencesState s;
    s.rail = m_container.read(railKeysProvider).valueOr(m_container.read(bootRailKeysProvider));
    s.phoneRail = m_container.read(phoneRailKeysProvider).valueOr(std::nullopt);
    s.sellMode = m_container.read(sellModeProvider).valueOr(SellMode::full);
    s.homeSkip = m_container.read(homeSkipProvider).valueOr(m_container.read(bootHomeSkipProvider));
    s.logo = m_container.read(pharmacyLogoProvider).valueOr(std::nullopt);
    const auto forms = m_container.read(dosageFormCatalogueProvider);
    if (forms.hasValue())
        s.forms = forms.value();
    setState(std::move(s));
}

namespace shell_preferences {

QCoro::Task<> saveSellMode(ProviderContainer& container, SellMode mode) {
    return container.read(sellModeRepositoryProvider).save(mode);
}

QCoro::Task<> saveHomeSkip(ProviderContainer& container, bool skip) {
    return container.read(homeSkipRepositoryProvider).save(skip);
}

QCoro::Task<> saveRail(ProviderContainer& container, bool phone, RailList list) {
    // The repository the container keeps: the save runs on it after this returns.
    const auto& repository = phone ? container.read(phoneRailKeysRepositoryProvider)
                                   : container.read(railKeysRepositoryProvider);
    return repository.save(std::move(list));
}

RailList storedRail(ProviderContainer& container, bool phone) {
    RailList list = container.read(railKeysProvider).valueOr(container.read(bootRailKeysProvider));
    if (phone) {
        // A saved phone list wins even when it is empty, since the test is on the optional and not
        // on its contents.
        const auto saved = container.read(phoneRailKeysProvider).valueOr(std::nullopt);
        if (saved)
            list = *saved;
    }
    return list;
}

}  // namespace shell_preferences

void saveInBackground(QCoro::Task<> save, std::function<void()> failed) {
    // The lambda captures nothing and takes both values as parameters: a coroutine keeps its
    // parameters in its own frame, while captures would live in the lambda object, which is gone
    // once this function returns.
    auto run = [](QCoro::Task<> save, std::function<void()> failed) -> QCoro::Task<> {
        try {
            co_await std::move(save);
        } catch (...) {
            if (failed)
                failed();
            // Rethrown so that runUnawaited still receives the error after failed has run.
            throw;
        }
    };
    runUnawaited(run(std::move(save), std::move(failed)));
}

}  // namespace velora
