#pragma once

namespace velora::db {

class Connection;

// A write transaction: BEGIN IMMEDIATE takes the write lock at once, so a busy
// file fails (after the busy timeout) here and not halfway through the body.
// Rolls back in the destructor unless commit() succeeded.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    void commit();

private:
    Connection& m_connection;
    bool m_done = false;
};

}  // namespace velora::db
