#pragma once

#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"
#include "data/documents/z_report.h"
#include "domain/session/day_closure_failure.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace velora {

class ProviderContainer;

// Nothing under way: at first, after reset and after a reopen.
struct EodIdle {
    bool operator==(const EodIdle&) const = default;
};
// A close or a reopen runs.
struct EodBusy {
    bool operator==(const EodBusy&) const = default;
};
// The day was just sealed with this report.
struct EodClosed {
    ZReport report;
    bool operator==(const EodClosed&) const = default;
};
// The last close or reopen was refused or failed; the page shows the
// message unchanged.
struct EodFailed {
    DayClosureFailure failure;
    bool operator==(const EodFailed&) const = default;
};
// The settlement context or the person at the till is not known yet.
struct EodBlocked {
    bool operator==(const EodBlocked&) const = default;
};
using EodState = std::variant<EodIdle, EodBusy, EodClosed, EodFailed, EodBlocked>;

// What a close is given by the day-close page.
struct EodCloseRequest {
    std::optional<std::int64_t> closingFloatIqd = std::nullopt;
    std::optional<std::int64_t> countedCashIqd = std::nullopt;
    bool force = false;
    std::optional<QString> forceReason = std::nullopt;
    std::optional<QString> varianceNote = std::nullopt;
};

// Sealing and reopening a business date from the screens. Each operation
// reads the session once when called; neither throws: every refusal and
// error ends in EodFailed (or EodBlocked), never stuck in EodBusy.
class Eod : public StateHolder<EodState> {
    Q_OBJECT
public:
    explicit Eod(ProviderContainer& container, QObject* parent = nullptr);

    // Seals the day-close date; the sealed report, or none.
    QCoro::Task<std::optional<ZReport>> close(EodCloseRequest request);
    // Reopens a sealed date with the owner's written reason; true when
    // reopened. Refused before anything is read without the reopenDay right.
    QCoro::Task<bool> reopen(QString date, QString reason);
    void reset() { setState(EodIdle{}); }

private:
    void fail(const DayClosureFailure& failure) { setState(EodFailed{failure}); }

    ProviderContainer& m_container;
};

// The one day-close holder of the container; kept alive, so that a sealed
// report stays until reset.
extern const StateHolderProvider<Eod> eodProvider;

}  // namespace velora
