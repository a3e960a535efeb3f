/*
 * Converts rail lists between their stored JSON text and a normal form. Both reading and encoding
 * go through sanitizeRailKeys, so the rules for repeats, fixed entries and length live in one
 * place.
 */
#include "core/display/rail_keys.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace velora {

RailList sanitizeRailKeys(const RailList& list) {
    RailList kept;
    kept.reserve(list.size() + 3);
    for (const Destination destination : list) {
        if (!kept.contains(destination)) {
            kept.append(destination);
        }
    }
    // Checked before the fixed entries are added; afterwards the list could no longer be empty,
    // and the result would be just those three.
    if (kept.isEmpty()) {
        return destinations::railItems();
    }
    for (const Destination fixed : {Destination::sell, Destination::buy, Destination::lists}) {
        if (!kept.contains(fixed)) {
            kept.append(fixed);
        }
    }
    // Measured after the additions: 10 entries lacking two of the fixed ones become 12 and give
    // the default rail.
    return kept.size() > kMaxRailKeys ? destinations::railItems() : kept;
}

RailList normaliseRailKeys(const QVariant& stored) {
    if (stored.typeId() != QMetaType::QString || stored.toString().isEmpty()) {
        return destinations::railItems();
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(stored.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return destinations::railItems();
    }
    RailList known;
    for (const QJsonValue& element : document.array()) {
        if (!element.isString()) {
            continue;
        }
        if (const auto destination = destinations::fromName(element.toString())) {
            known.append(*destination);
        }
    }
    return sanitizeRailKeys(known);
}

QString encodeRailKeys(const RailList& list) {
    QJsonArray names;
    for (const Destination destination : sanitizeRailKeys(list)) {
        names.append(destinations::name(destination));
    }
    return QString::fromUtf8(QJsonDocument(names).toJson(QJsonDocument::Compact));
}

}  // namespace velora
