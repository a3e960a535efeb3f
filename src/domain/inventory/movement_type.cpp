/*
 * Maps each stock movement type to its stored text, usual sign and Arabic label. One constant
 * table feeds every function, forwards by type and backwards by stored text, so a new type needs
 * its enum value and one row here. The row order is also the order values() returns.
 */
#include "domain/inventory/movement_type.h"

namespace velora::movement_type {

namespace {

struct MovementTypeEntry {
    MovementType type;
    const char* wire;
    int sign;
    const char* label;
};

constexpr MovementTypeEntry kMovementTypes[] = {
    {MovementType::opening, "opening", 1, "افتتاحي"},
    {MovementType::purchaseIn, "purchase_in", 1, "شراء"},
    {MovementType::purchaseReturnOut, "purchase_return_out", -1, "إرجاع للمذخر"},
    {MovementType::saleOut, "sale_out", -1, "بيع"},
    {MovementType::saleReturnIn, "sale_return_in", 1, "إرجاع من عميل"},
    {MovementType::transferOut, "transfer_out", -1, "تحويل خارج"},
    {MovementType::transferIn, "transfer_in", 1, "تحويل داخل"},
    {MovementType::damageOut, "damage_out", -1, "تالف"},
    {MovementType::adjustmentIn, "adjustment_in", 1, "تعديل زيادة"},
    {MovementType::adjustmentOut, "adjustment_out", -1, "تعديل نقص"},
};

const MovementTypeEntry& entryOf(MovementType type) {
    for (const MovementTypeEntry& e : kMovementTypes) {
        if (e.type == type)
            return e;
    }
    // Keeps the lookup total: a value without a row would read as opening, sign +1 included, with
    // no error raised.
    return kMovementTypes[0];
}

}  // namespace

const QList<MovementType>& values() {
    // Built once, on the first call, so the returned reference stays valid for later callers.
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
        // The match is exact, case included: "Sale_out" gives none.
        if (text == QLatin1String(e.wire))
            return e.type;
    }
    return std::nullopt;
}

int sign(MovementType type) {
    return entryOf(type).sign;
}

QString label(MovementType type) {
    // Labels hold Arabic and must be decoded as UTF-8, whereas the wire texts are plain ASCII.
    return QString::fromUtf8(entryOf(type).label);
}

QString labelOfWire(const QString& text) {
    if (const auto type = fromWire(text))
        return label(*type);
    return QStringLiteral("حركة");
}

}  // namespace velora::movement_type
