/*
 * Maps storage conditions to their stored codes, Arabic labels and temperature ranges. One
 * constant table serves the lookups in both directions, so a code is written and read back from
 * the same row.
 */
#include "domain/catalogue/storage_condition.h"

#include <array>

namespace velora::storage_condition {

namespace {

struct Info {
    StorageCondition condition;
    const char* wire;
    const char16_t* label;
    const char16_t* range;
};

// The ranges use an en dash and, for frozen, a real minus sign.
constexpr std::array<Info, 4> kConditions{{
    {StorageCondition::room, "room", u"حرارة الغرفة", u"أقل من 25°م"},
    {StorageCondition::cool, "cool", u"مكان بارد", u"8\u201315°م"},
    {StorageCondition::refrigerated, "refrigerated", u"مبرّد", u"2\u20138°م"},
    {StorageCondition::frozen, "frozen", u"مجمّد", u"أقل من \u221218°م"},
}};

const Info& info(StorageCondition c) {
    // The enum value is the row index, so the table must list the conditions in the order of the
    // enum. Reordering one alone would return another condition's texts.
    return kConditions[static_cast<std::size_t>(c)];
}

}  // namespace

const QList<StorageCondition>& values() {
    // Built on the first call and kept afterwards, so the returned reference stays valid between
    // calls.
    static const QList<StorageCondition> list{StorageCondition::room, StorageCondition::cool,
                                              StorageCondition::refrigerated,
                                              StorageCondition::frozen};
    return list;
}

QString wire(StorageCondition condition) {
    return QString::fromLatin1(info(condition).wire);
}

QString label(StorageCondition condition) {
    return QString::fromUtf16(info(condition).label);
}

QString range(StorageCondition condition) {
    return QString::fromUtf16(info(condition).range);
}

QString toString(StorageCondition condition) {
    return QStringLiteral("StorageCondition.") + wire(condition);
}

StorageCondition fromWire(const std::optional<QString>& code) {
    if (code) {
        for (const auto& c : kConditions) {
            // The match is exact, including case: "frozen" is found, but "Frozen" falls through to
            // room.
            if (*code == QLatin1String(c.wire))
                return c.condition;
        }
    }
    return StorageCondition::room;
}

}  // namespace velora::storage_condition
