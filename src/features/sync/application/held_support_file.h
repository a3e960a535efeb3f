#pragma once

#include "core/diagnostics/support_log.h"
#include "core/sync/quarantined_transaction.h"

#include <QString>

namespace velora::held_support_file {

// The facts of one held transaction that open its support file: case,
// document, cause, refusal, attempts and held since.
SupportFacts factsOf(const sync::QuarantinedTransaction& txn);

// The text with every secret blanked out: access and refresh tokens (any
// JSON Web Token, a "Bearer" credential), keys, passwords and PIN hashes
// given by name. The file leaves the device by hand, to whoever the staff
// send it to; the log lines and refusals it gathers may carry such values.
QString withoutSecrets(const QString& text);

}  // namespace velora::held_support_file
