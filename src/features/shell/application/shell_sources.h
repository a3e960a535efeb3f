#pragma once

#include "core/display/display_preferences.h"
#include "core/display/rail_keys.h"
#include "core/providers/state_holder.h"
#include "domain/catalogue/form_catalogue.h"
#include "domain/navigation/destination.h"

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QList>

#include <functional>
#include <optional>

namespace velora {

class ProviderContainer;

// What the shell, the home and the launcher are arranged by: this device's
// preferences (each as the boot read it until its row is read), the
// pharmacy's logo and its dosage-form list.
struct ShellPreferencesState {
    RailList rail;                      // the wide rail
    std::optional<RailList> phoneRail;  // the phone bar's own, once saved
    SellMode sellMode = SellMode::full;
    bool homeSkip = false;  // start on the sell page rather than the launcher
    std::optional<QByteArray> logo;
    std::optional<QList<FormEntry>> forms;  // none until read

    friend bool operator==(const ShellPreferencesState&, const ShellPreferencesState&) = default;
};

// The shell's preferences, followed.
class ShellPreferences : public StateHolder<ShellPreferencesState> {
    Q_OBJECT
public:
    explicit ShellPreferences(ProviderContainer& container, QObject* parent = nullptr);

private:
    void refresh();

    ProviderContainer& m_container;
};

// The saves of those preferences: plain writes of this device's rows, which
// nobody waits for (see saveInBackground).
namespace shell_preferences {
QCoro::Task<> saveSellMode(ProviderContainer& container, SellMode mode);
QCoro::Task<> saveHomeSkip(ProviderContainer& container, bool skip);
// The phone bar's list, or the wide rail's.
QCoro::Task<> saveRail(ProviderContainer& container, bool phone, RailList list);
// The list as stored now: the phone bar's own when it has one, else the
// wide rail's (as the boot read it until its row is read).
RailList storedRail(ProviderContainer& container, bool phone);
}  // namespace shell_preferences

// Starts a save that nobody waits for (the dialog or arrangement that asked
// for it may already be gone). A failure runs `failed` (which tells the
// person) and is then logged as every unawaited error is.
void saveInBackground(QCoro::Task<> save, std::function<void()> failed);

}  // namespace velora
