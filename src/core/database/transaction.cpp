#include "core/database/transaction.h"

#include "core/database/connection.h"

#include <sqlcipher/sqlite3.h>

namespace velora::db {

Transaction::Transaction(Connection& connection) : m_connection(connection) {
    m_connection.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    // SQLite may already have rolled back on its own (an I/O error, a full
    // disk); then there is nothing left to undo.
    if (!m_done && m_connection.inTransaction()) {
        sqlite3_exec(m_connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Transaction::commit() {
    m_connection.exec("COMMIT");
    m_done = true;
}

}  // namespace velora::db
