#include "domain/inventory/movement_type.h"

namespace velora::movement_type {

namespace {

struct MovementTypeEntry {
    MovementType type;
    const char* wire;
    int sign;
};

constexpr MovementTypeEntry kMovementTypes[] = {
    {MovementType::opening, "opening", 1},
    {MovementType::purchaseIn, "purchase_in", 1},
    {MovementType::purchaseReturnOut, "purchase_return_out", -1},
    {MovementType::saleOut, "sale_out", -1},
    {MovementType::saleReturnIn, "sale_return_in", 1},
    {MovementType::transferOut, "transfer_out", -1},
    {MovementType::transferIn, "transfer_in", 1},
    {MovementType::damageOut, "damage_out", -1},
    {MovementType::adjustmentIn, "adjustment_in", 1},
    {MovementType::adjustmentOut, "adjustment_out", -1},
};

const MovementTypeEntry& entryOf(MovementType type) {
    for (const MovementTypeEntry& e : kMovementTypes) {
        if (e.type == type)
            return e;
    }
    return kMovementTypes[0];
}

}  // namespace

const QList<MovementType>& values() {
    static const QList<MovementType> list = [] {
        QList<MovementType> out;
        for (const MovementTypeEntry& e : kMovementTypes)
            out.append(e.type);
        return out;
    }();
    return list;
}

QString wire(MovementType type) {
    return QString::fromLatin1(entryOf(type).wire);
}

std::optional<MovementType> fromWire(const QString& text) {
    for (const MovementTypeEntry& e : kMovementTypes) {
        if (text == QLatin1String(e.wire))
            return e.type;
    }
    return std::nullopt;
}

int sign(MovementType type) {
    return entryOf(type).sign;
}

}  // namespace velora::movement_type
