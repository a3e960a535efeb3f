#pragma once

#include <QString>

namespace velora {

// The paper a document is laid out for: "58mm" (384 dots) or "80mm" (576
// dots, the default).
struct PaperProfile {
    QString name;
    int dots = 576;

    static PaperProfile mm58() { return {QStringLiteral("58mm"), 384}; }
    static PaperProfile mm80() { return {QStringLiteral("80mm"), 576}; }
    // Both, in this order.
    static const PaperProfile* all();
    static constexpr int count = 2;
    // The profile of that name; 80 mm for any other name.
    static PaperProfile byName(const QString& name);

    bool operator==(const PaperProfile&) const = default;
};

}  // namespace velora
