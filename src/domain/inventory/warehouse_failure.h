#pragma once

#include <QString>

#include <stdexcept>

namespace velora {

// The refusal of a warehouse write: one Arabic message, shown as it is.
class WarehouseFailure : public std::runtime_error {
public:
    explicit WarehouseFailure(QString message);

    const QString& message() const { return m_message; }

    // The acting person may not manage warehouses (the posting areas' text).
    static WarehouseFailure notPermitted();
    // An edit or deactivation of a warehouse that is not there.
    static WarehouseFailure warehouseGone();

    friend bool operator==(const WarehouseFailure& a, const WarehouseFailure& b) {
        return a.m_message == b.m_message;
    }

private:
    QString m_message;
};

// A save its caller should never have asked for (a cold room that is not
// cooled): a programming error of the form, refused before anything is
// written. Carries the argument's name beside the message.
class WarehouseArgumentError : public std::invalid_argument {
public:
    WarehouseArgumentError(QString name, const QString& message);

    const QString& name() const { return m_name; }
    const QString& message() const { return m_message; }

    static WarehouseArgumentError coldRoomNotCooled();

private:
    QString m_name;
    QString m_message;
};

}  // namespace velora
