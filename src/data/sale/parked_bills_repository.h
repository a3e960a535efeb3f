#pragma once

#include "core/database/connection_pool.h"
#include "domain/sale/cart_state.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include <memory>
#include <stdexcept>

namespace velora {

class Clock;

// A stored payload that cannot be read back as a bill.
class UnreadableBillError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One row of `parked_bills` as read at start, in tab order. `posted` says
// the row's id is already a posted invoice (the program stopped between a
// sale's commit and the save that replaces its tab).
struct ParkedBillRow {
    QString id;
    QString payload;
    bool active = false;
    bool posted = false;

    friend bool operator==(const ParkedBillRow&, const ParkedBillRow&) = default;
};

// One open bill to store: its id and its contents.
struct OpenBill {
    QString id;
    CartState cart;
};

// A payload read back. `unpacked` holds the indexes of multi-level lines
// written without their dosage form and strip price (the first writer's
// form, whose "sb" was the unit's size): their pack and prices cannot be
// trusted and are taken again from the catalogue.
struct StoredBill {
    CartState cart;
    QList<qsizetype> unpacked;
};

// The open bills of this device, one `parked_bills` row each (a local table:
// its writes never reach the outbox). Every write is one transaction, so the
// table holds either the old set of bills or the new one, never a mix.
class ParkedBillsRepository {
public:
    ParkedBillsRepository(std::shared_ptr<db::ConnectionPool> db, const Clock& clock)
        : m_db(std::move(db)), m_clock(&clock) {}

    // The bill as compact JSON, keys in a fixed order; product ids stand as
    // plain JSON strings.
    static QString encode(const CartState& cart);
    // Throws UnreadableBillError for text that is not a JSON object, a line
    // that is not an object or a value of the wrong type; unknown names and
    // missing keys read as their defaults.
    static StoredBill decode(const QString& payload);

    QCoro::Task<QList<ParkedBillRow>> readAll() const;
    // Stores the active bill after an edit, at its tab position.
    QCoro::Task<> storeActive(QString id, int position, CartState cart) const;
    // Replaces every stored bill by `bills`, in this tab order.
    QCoro::Task<> storeAll(QList<OpenBill> bills, QString activeId) const;

private:
    std::shared_ptr<db::ConnectionPool> m_db;
    const Clock* m_clock;
};

}  // namespace velora
