#pragma once

#include "core/database/connection_pool.h"
#include "data/catalogue/pack_correction_types.h"
#include "domain/catalogue/pack_restate.h"
#include "domain/session/posting_gate.h"

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace velora {

namespace backend {
class BackendClient;
}

// A pack correction is never written on the device: the backend performs it
// against its own count, and everything it changes (the correction row, the
// product's pack and prices, the restated stock as adjustment legs, the batch
// costs) arrives through the pull. Here: the two local reads the correction
// sheet needs, and the call with its flush before and quiet pull after.
class PackCorrectionRepository {
public:
    // Calls a backend function by name with named parameters; a refusal
    // throws backend::RestError, anything else that goes wrong another error.
    using Call = std::function<QCoro::Task<>(QString name, nlohmann::ordered_json params)>;
    using Step = std::function<QCoro::Task<>()>;

    PackCorrectionRepository(std::shared_ptr<db::ConnectionPool> database, Call call, Step flush,
                             Step pull);

    // The backend client as the call function.
    static Call supabaseRpc(backend::BackendClient* client);

    // Every warehouse's batches of the product with a non-zero on-hand count,
    // quarantined ones too; one read.
    QCoro::Task<QList<PackHolding>> holdings(QString productId) const;
    // Whatever the product's active flag; none without a row.
    QCoro::Task<std::optional<PackProduct>> product(QString productId) const;

    // Never throws: every outcome is a result. `newCounts` (holding key to
    // pieces) is read for `mistyped` only; a holding it lacks is restated.
    QCoro::Task<PackCorrectionResult> correct(PostingContext context, PackConfig oldPack,
                                              QList<PackHolding> holdings,
                                              QHash<QString, std::int64_t> newCounts,
                                              ProposedPrices prices, QString productId,
                                              PackCorrectionReason reason,
                                              PackConfig newPack) const;

private:
    std::shared_ptr<db::ConnectionPool> m_database;
    Call m_call;
    Step m_flush;
    Step m_pull;
};

}  // namespace velora
