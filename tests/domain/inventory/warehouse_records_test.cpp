/*
 * Checks the fill percentage of a warehouse and the stored names and labels of warehouse kinds and
 * movement types. The fill needs a positive capacity and stays within 0 to 100. Unknown texts are
 * not errors here: a kind reads as main and a movement gets a general label.
 */
#include "domain/inventory/movement_type.h"
#include "domain/inventory/warehouse_kind.h"
#include "domain/inventory/warehouse_summary.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

TEST(WarehouseSummaryTest, FillIsRoundedHalvesUpClampedAndOnlyWithACapacity) {
    struct Case {
        std::int64_t units;
        std::optional<std::int64_t> capacity;
        std::optional<int> fill;
    };
    // 1 of 3 is 33.3 and rounds down to 33, while 250 of 200 is 125 and is held at 100. A zero or
    // negative capacity gives no percentage at all, which also keeps it out of the division.
    const Case cases[] = {
        {1, 3, 33},
        {7, 200, 4},  // 3.5 goes up
        {250, 200, 100},
        {0, 50, 0},
        {-5, 50, 0},  // a negative total shows empty
        {5, 0, std::nullopt},
        {5, -10, std::nullopt},
        {5, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // -999 marks a missing capacity in the trace text and plays no part in the check.
        SCOPED_TRACE(testing::Message() << c.units << " of " << c.capacity.value_or(-999));
        WarehouseSummary s;
        s.units = c.units;
        s.capacityUnits = c.capacity;
        EXPECT_EQ(s.fillPercent(), c.fill);
    }
}

TEST(WarehouseKindTest, WireNamesLabelsAndAnythingElseReadsAsMain) {
    struct Case {
        WarehouseKind kind;
        const char* wire;
        QString label;
    };
    const Case cases[] = {{WarehouseKind::main, "main", QStringLiteral("رئيسي")},
                          {WarehouseKind::branch, "branch", QStringLiteral("فرع")},
                          {WarehouseKind::cold, "cold", QStringLiteral("تبريد")}};
    // Collected from the cases as they run, so the table's order is also the order values() must
    // return.
    QList<WarehouseKind> order;
    for (const Case& c : cases) {
        EXPECT_EQ(warehouse_kind::wire(c.kind), QLatin1String(c.wire));
        EXPECT_EQ(warehouse_kind::label(c.kind), c.label);
        EXPECT_EQ(warehouse_kind::fromWire(QLatin1String(c.wire)), c.kind);
        order.append(c.kind);
    }
    EXPECT_EQ(warehouse_kind::values(), order);
    // The match is exact: neither case nor a leading space is forgiven.
    for (const char* other : {"", "Cold", "store", " branch"})
        EXPECT_EQ(warehouse_kind::fromWire(QLatin1String(other)), WarehouseKind::main) << other;
}

TEST(MovementTypeLabelTest, EveryTypeHasItsNameAndAnythingElseIsAMovement) {
    struct Case {
        const char* wire;
        QString label;
    };
    const Case cases[] = {
        {"opening", QStringLiteral("افتتاحي")},
        {"purchase_in", QStringLiteral("شراء")},
        {"purchase_return_out", QStringLiteral("إرجاع للمذخر")},
        {"sale_out", QStringLiteral("بيع")},
        {"sale_return_in", QStringLiteral("إرجاع من عميل")},
        {"transfer_in", QStringLiteral("تحويل داخل")},
        {"transfer_out", QStringLiteral("تحويل خارج")},
        {"damage_out", QStringLiteral("تالف")},
        {"adjustment_in", QStringLiteral("تعديل زيادة")},
        {"adjustment_out", QStringLiteral("تعديل نقص")},
        {"", QStringLiteral("حركة")},
        {"Sale_Out", QStringLiteral("حركة")},
        {"write_off", QStringLiteral("حركة")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(movement_type::labelOfWire(QLatin1String(c.wire)), c.label) << c.wire;
    // Labelling by type and by stored text must agree, so a type added to values() without a label
    // for its text is caught here when the two differ.
    for (MovementType type : movement_type::values())
        EXPECT_EQ(movement_type::label(type),
                  movement_type::labelOfWire(movement_type::wire(type)));
}

}  // namespace
}  // namespace velora
