// The warehouse form's view and save: the start of a new warehouse, the kind
// and cooling, the capacity's reading, the name checks, the manager by id,
// and a save that fails.

#include "features/inventory/application/warehouse_form_view.h"

#include "warehouses_fixture.h"

#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

TEST(WarehouseFormViewTest, ANewWarehouseStartsAsAnUncooledBranch) {
    // No summary means a new warehouse; the same empty optional goes to of(), which picks the
    // title and the save label for adding.
    const WarehouseFormInput in = warehouse_form_view::start(std::nullopt);
    EXPECT_EQ(in.kind, WarehouseKind::branch);
    EXPECT_FALSE(in.cooled);
    EXPECT_FALSE(in.managerId);
    EXPECT_TRUE(in.name.isEmpty() && in.location.isEmpty() && in.capacity.isEmpty());
    const WarehouseFormView v = warehouse_form_view::of(std::nullopt, {}, in);
    EXPECT_EQ(v.title, QStringLiteral("مخزن جديد"));
    EXPECT_EQ(v.saveLabel, QStringLiteral("إضافة المخزن"));
    // Even with no staff there is one chip, "no manager", and it is selected because managerId is
    // empty.
    ASSERT_EQ(v.managers.size(), 1);
    EXPECT_EQ(v.managers[0].label, QStringLiteral("بلا مسؤول"));
    EXPECT_TRUE(v.managers[0].selected);
}

TEST(WarehouseFormViewTest, TheCapacityReadsAsAWholeNumberOrNothing) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> capacity;
    };
    // Arabic-Indic digits read like Latin ones, and a sign is accepted, so -5 comes through as a
    // number. A separator or a fraction gives nothing instead of a shortened number: "1,000" must
    // not become 1. The last row has twenty digits and does not fit 64 bits.
    const Case cases[] = {{"٥٠٠", 500},
                          {" 42 ", 42},
                          {"-5", -5},
                          {"+7", 7},
                          {"1,000", std::nullopt},
                          {"2.5", std::nullopt},
                          {"", std::nullopt},
                          {"abc", std::nullopt},
                          {"99999999999999999999", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The text has to be decoded as UTF-8, or the Arabic digits of the first row would arrive
        // as other characters.
        EXPECT_EQ(warehouse_form_view::capacityOf(QString::fromUtf8(c.text)), c.capacity);
    }
}

class WarehouseFormTest : public testing::WarehousesFixture {
protected:
    // Replaces the form with a fresh one, so a test can open several in turn. m_saved is cleared
    // first, which ties a later value to this form's save and not to an earlier one. The callback
    // captures the fixture, so the holder must not outlive it.
    void open(std::optional<WarehouseSummary> initial = std::nullopt) {
        m_saved.reset();
        m_holder = std::make_unique<WarehouseFormViewHolder>(*m_container, initial);
        m_holder->setOnSaved([this](QString id) { m_saved = id; });
    }
    void TearDown() override {
        // The holder was built on the fixture's container, so it goes before the base class tears
        // down.
        m_holder.reset();
        WarehousesFixture::TearDown();
    }
    // Waits for the summaries to load and picks one by id. An unknown id or a failed load gives an
    // empty optional, and open() would then show the form for a new warehouse, not an edit.
    std::optional<WarehouseSummary> summaryOf(const char* id) {
        keep(warehouseSummariesProvider);
        settleUntil([&] { return !m_container->read(warehouseSummariesProvider).isLoading(); });
        for (const WarehouseSummary& s :
             m_container->read(warehouseSummariesProvider).valueOr({})) {
            if (s.id == QLatin1String(id))
                return s;
        }
        return std::nullopt;
    }
    std::unique_ptr<WarehouseFormViewHolder> m_holder;
    std::optional<QString> m_saved;
};

TEST_F(WarehouseFormTest, ColdTurnsCoolingOnUntilPlainIsChosen) {
    seedPerson();
    open();
    // Cold forces cooling on and withdraws the choice. Going back to main returns the choice but
    // leaves cooling on, until setCooled(false) turns it off.
    m_holder->setKind(WarehouseKind::cold);
    EXPECT_TRUE(m_holder->state().cooled);
    EXPECT_FALSE(m_holder->state().coolingChoice);
    m_holder->setKind(WarehouseKind::main);
    EXPECT_TRUE(m_holder->state().cooled);
    EXPECT_TRUE(m_holder->state().coolingChoice);
    m_holder->setCooled(false);
    EXPECT_FALSE(m_holder->state().cooled);
}

TEST_F(WarehouseFormTest, TheNameIsCheckedBeforeAnythingIsWritten) {
    seedPerson();
    // w0 is seeded as inactive, to show that a deactivated warehouse still holds its name.
    sql({warehouse("w1", "الرئيسي"),
         warehouse("w0", "القديم", "branch", std::nullopt, std::nullopt, false)});
    struct Case {
        const char* name;
        std::optional<const char*> note;
    };
    // Names are compared trimmed and whole: the padded name hits w1, while a longer name that
    // merely begins with w1's is free. A name of spaces alone counts as empty.
    const Case cases[] = {
        {"   ", "اكتب اسماً للمخزن قبل الحفظ."},
        {"  الرئيسي ", "يوجد مخزن بهذا الاسم. اختر اسماً مختلفاً."},
        {"القديم", "يوجد مخزن بهذا الاسم. اختر اسماً مختلفاً."},  // deactivated still counts
        {"الرئيسي الثاني", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own form, so a note or a saved id from the row before cannot leak
        // into this one.
        open();
        m_holder->setName(QString::fromUtf8(c.name));
        testing::await(m_holder->save());
        const auto& note = m_holder->state().nameNote;
        EXPECT_EQ(note, c.note ? std::optional<QString>(QString::fromUtf8(*c.note)) : std::nullopt);
        // The saved callback runs exactly when there is no note.
        EXPECT_EQ(m_saved.has_value(), !c.note);
        EXPECT_FALSE(m_holder->state().saving);
    }
    // Two seeded rows plus the one accepted name; the three refused saves wrote nothing.
    EXPECT_EQ(cell("SELECT count(*) FROM warehouses"), QStringLiteral("3"));
    // Changing the name removes the taken note.
    open();
    m_holder->setName(QStringLiteral("الرئيسي"));
    testing::await(m_holder->save());
    ASSERT_TRUE(m_holder->state().nameNote);
    m_holder->setName(QStringLiteral("الرئيسي ٢"));
    EXPECT_FALSE(m_holder->state().nameNote);
}

TEST_F(WarehouseFormTest, AnEditKeepsItsOwnNameAndStoresWhatWasTyped) {
    seedPerson();
    sql({warehouse("w1", "Main Store", "main", "200")});
    // The warehouse() helper has no location parameter, so it is set here. Without a starting
    // value, the check that the save clears it would pass on an untouched row.
    sql({"UPDATE warehouses SET location = 'الطابق الأرضي' WHERE id = 'w1'"});
    open(summaryOf("w1"));
    EXPECT_EQ(m_holder->state().title, QStringLiteral("تعديل المخزن"));
    EXPECT_EQ(m_holder->input().capacity, QStringLiteral("200"));
    m_holder->setLocation(QStringLiteral("   "));
    m_holder->setCapacity(QStringLiteral("٣٠٠"));
    testing::await(m_holder->save());
    EXPECT_EQ(m_holder->state().failure, std::nullopt);
    // The edited row itself carries this name, so the check for a taken name has to leave it out.
    EXPECT_EQ(m_holder->state().nameNote, std::nullopt);
    EXPECT_EQ(m_saved, QStringLiteral("w1"));
    // A location of spaces alone is stored as no value, not as spaces.
    EXPECT_EQ(cell("SELECT location FROM warehouses WHERE id = 'w1'"), std::nullopt);
    EXPECT_EQ(cell("SELECT capacity_units FROM warehouses WHERE id = 'w1'"), QStringLiteral("300"));
    // Another letter case is another name.
    open();
    // This is a new warehouse beside "Main Store", and it saves because the name comparison
    // respects letter case.
    m_holder->setName(QStringLiteral("main store"));
    testing::await(m_holder->save());
    EXPECT_TRUE(m_saved);
}

TEST_F(WarehouseFormTest, TheManagerIsTheOneOfTheIdNotOfTheName) {
    seedPerson();
    // u2 and u3 share one full name, so a form that looked the manager up by name could settle on
    // the wrong person.
    sql({testing::insertRow("profiles",
                            {{"id", "u2"}, {"full_name", "علي"}, {"role", "pharmacist"}}),
         testing::insertRow("profiles",
                            {{"id", "u3"}, {"full_name", "علي"}, {"role", "pharmacist"}}),
         warehouse("w1", "الرئيسي", "main", std::nullopt, "u3")});
    // Three members: u1 from seedPerson plus the two added here. The wait is needed because
    // seedPerson returned when only u1 had been seeded.
    settleUntil([&] { return m_container->read(staffMembersProvider).valueOr({}).size() == 3; });
    open(summaryOf("w1"));
    // The three members plus the chip for no manager.
    settleUntil([&] { return m_holder->state().managers.size() == 4; });
    const auto& chips = m_holder->state().managers;
    EXPECT_FALSE(chips[1].selected && chips[1].id == QStringLiteral("u2"));
    // Counted so that a second selected chip fails the test too; checking only the id would miss a
    // form with none selected.
    int chosen = 0;
    for (const WarehouseManagerChip& chip : chips) {
        if (chip.selected) {
            ++chosen;
            EXPECT_EQ(chip.id, QStringLiteral("u3"));
        }
    }
    EXPECT_EQ(chosen, 1);
    // Nothing was edited, so this shows that an untouched form writes the same manager id back.
    testing::await(m_holder->save());
    EXPECT_EQ(cell("SELECT manager_id FROM warehouses WHERE id = 'w1'"), QStringLiteral("u3"));
}

TEST_F(WarehouseFormTest, AFailedSaveLeavesTheSavingStateWithItsReason) {
    seedPerson(false);  // no right: the write refuses
    open();
    // A free, non-empty name gets past the name check, so the failure can only come from the
    // missing right.
    m_holder->setName(QStringLiteral("فرع جديد"));
    testing::await(m_holder->save());
    EXPECT_FALSE(m_holder->state().saving);
    ASSERT_TRUE(m_holder->state().failure);
    EXPECT_FALSE(m_holder->state().failure->isEmpty());
    EXPECT_FALSE(m_saved);
    EXPECT_EQ(cell("SELECT count(*) FROM warehouses"), QStringLiteral("0"));
}

TEST_F(WarehouseFormTest, WithoutAPharmacyTheSaveDoesNothing) {
    // seedPerson is left out on purpose: there is no pharmacy row, and the save has to end without
    // a saved id, a row or a stuck saving state.
    open();
    m_holder->setName(QStringLiteral("فرع"));
    testing::await(m_holder->save());
    EXPECT_FALSE(m_holder->state().saving);
    EXPECT_FALSE(m_saved);
    EXPECT_EQ(cell("SELECT count(*) FROM warehouses"), QStringLiteral("0"));
}

}  // namespace
}  // namespace velora
