/*
 * Switches capture by updating the single sync_context row on the connection of the running write
 * transaction, so a rollback undoes the switch together with the data.
 */
#include "core/database/synced_transaction.h"

#include "domain/common/new_id.h"

namespace velora::db::detail {

QString newTransactionId() {
    return velora::newId();
}

void beginCapture(Connection& db, const QString& txnId) {
    db.exec("UPDATE sync_context SET txn_id = ?, mode = 'local' WHERE id = 1", {txnId});
}

void beginApply(Connection& db) {
    db.exec("UPDATE sync_context SET mode = 'apply', txn_id = NULL WHERE id = 1");
}

void endCapture(Connection& db) {
    db.exec("UPDATE sync_context SET txn_id = NULL WHERE id = 1");
}

// beginApply has already set txn_id to NULL, so resetting the mode is enough to be idle again.
void endApply(Connection& db) {
    db.exec("UPDATE sync_context SET mode = 'local' WHERE id = 1");
}

void endQuietly(void (*end)(Connection&), Connection& db) noexcept {
    try {
        end(db);
    } catch (...) {
        // The transaction rolls back anyway, and with it the switch.
    }
}

}  // namespace velora::db::detail
