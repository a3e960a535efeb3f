#include "core/display/rail_keys.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace velora {

namespace {

// Repeats dropped (the first keeps its place); empty gives the default rail;
// the fixed three appended when missing; too long gives the default rail.
QStringList sanitize(const QStringList& list) {
    QStringList kept;
    for (const QString& name : list) {
        if (!kept.contains(name)) {
            kept.append(name);
        }
    }
    if (kept.isEmpty()) {
        return defaultRailKeys();
    }
    for (const char* fixed : {"sell", "buy", "lists"}) {
        const QString name = QString::fromLatin1(fixed);
        if (!kept.contains(name)) {
            kept.append(name);
        }
    }
    return kept.size() > kMaxRailKeys ? defaultRailKeys() : kept;
}

}  // namespace

const QStringList& destinationNames() {
    static const QStringList names{
        "sell",       "buy",         "customers",       "materials",  "movement",    "receipts",
        "damaged",    "lists",       "expiry",          "vouchers",   "salesReport", "profits",
        "stockValue", "bestsellers", "busyHours",       "shortage",   "bonus",       "sessions",
        "users",      "permissions", "categories",      "warehouses", "endOfDay",    "transfers",
        "stocktake",  "kits",        "purchaseReturns", "expenses",   "quarantine",  "audit",
        "settings"};
    return names;
}

const QStringList& defaultRailKeys() {
    static const QStringList rail{"sell",     "buy",      "customers", "materials",
                                  "movement", "receipts", "damaged",   "lists"};
    return rail;
}

QStringList normaliseRailKeys(const QVariant& stored) {
    if (stored.typeId() != QMetaType::QString || stored.toString().isEmpty()) {
        return defaultRailKeys();
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(stored.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return defaultRailKeys();
    }
    QStringList known;
    for (const QJsonValue& element : document.array()) {
        if (element.isString() && destinationNames().contains(element.toString())) {
            known.append(element.toString());
        }
    }
    return sanitize(known);
}

}  // namespace velora
