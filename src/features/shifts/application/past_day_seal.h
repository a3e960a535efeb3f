#pragma once

#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <optional>

namespace velora {

class ProviderContainer;

// What the sealing of past days by hand is doing.
struct PastDaySealState {
    // The date being sealed; the empty text while a forced run catches up;
    // none when idle.
    std::optional<QString> date;
    // The owner's forced run is under way.
    bool forcing = false;
    // The message of the last refusal or failure, and the date it concerns.
    std::optional<QString> error;
    std::optional<QString> errorDate;

    bool operator==(const PastDaySealState&) const = default;
};

// Sealing past business dates from the day-close page: one date at a time,
// oldest first, by anyone who may close the day, or every one of them in the
// owner's forced run. The device catches up with the backend first. Neither
// throws: a refusal ends in `error` and false. One operation at a time.
class PastDaySeal : public StateHolder<PastDaySealState> {
    Q_OBJECT
public:
    explicit PastDaySeal(ProviderContainer& container, QObject* parent = nullptr);

    // Seals a past date; true when it is sealed now or was already.
    // Refused while an earlier trading date is not sealed.
    QCoro::Task<bool> seal(QString date);
    // The owner's run over every unsealed past date, forcing those that
    // other terminals' drawers keep open; true when all were sealed.
    QCoro::Task<bool> forceRun(QString reason);

private:
    QCoro::Task<bool> sealing(QString date);
    QCoro::Task<bool> forcing(QString reason);
    void fail(QString message, std::optional<QString> date);

    ProviderContainer& m_container;
};

// Disposed with its last watcher, and kept while one of its operations runs.
extern const StateHolderProvider<PastDaySeal> pastDaySealProvider;

}  // namespace velora
