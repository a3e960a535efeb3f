// The cause of a refusal from its code, message and operations, as a table.

#include "domain/sync/quarantine_diagnosis.h"

#include <gtest/gtest.h>

namespace velora::sync {
namespace {

const QString kShiftS = QStringLiteral("0190a000-0000-7000-8000-0000000000aa");

// One refusal and the diagnosis expected from it. The last three fields default to null and are
// compared too, so a row that stops at the cause asserts that no day, subject or shift is
// reported. They are positional: a row with a shift id writes std::nullopt for day and subject
// first.
struct DiagnosisCase {
    const char* name;
    const char* code;
    QString message;
    std::vector<DiagnosedOp> ops;
    QuarantineCause cause;
    std::optional<QString> day = std::nullopt;
    std::optional<QString> subject = std::nullopt;
    std::optional<QString> shiftId = std::nullopt;
};

// Carries the shift id in the text; the case without operations shows that the id can be read from
// there.
QString closedShiftMessage() {
    return QStringLiteral("shift ") + kShiftS +
           QStringLiteral(" is closed — cannot be posted into it");
}

// Order matters where signs conflict: a socket error in the text means connection even under code
// P0001. For a closed shift the operations decide too. With just an update in the named shift, the
// cause is closedShiftEdit and no shift id is reported; an insert into it, or no operations, gives
// closedShift with the id. If the message names no shift, the same update gives closedShift
// without an id.
std::vector<DiagnosisCase> diagnosisCases() {
    const DiagnosedOp updateInS{QStringLiteral("invoices"), QStringLiteral("update"), kShiftS};
    const DiagnosedOp insertInS{QStringLiteral("invoices"), QStringLiteral("insert"), kShiftS};
    // The line item carries no shift, so its insert does not turn an edit of an invoice into a new
    // posting in the closed shift.
    const DiagnosedOp item{QStringLiteral("invoice_items"), QStringLiteral("insert"), std::nullopt};
    // P0001 and 42501 cover several causes, so the message splits them, with rule and permission
    // as the remainder. For 23503 the subject comes from the constraint name or the wording:
    // invoices_parent_invoice_id_fkey has to give the parent invoice, though it also contains
    // invoice_id, while fk_invoice_id gives the plain invoice. The return-drawer message has no
    // id, so the expected shift can come just from the insert operation. sealedByPhrase expects
    // the cause but no day.
    return {
        {"http503", "503", QStringLiteral("anything"), {}, QuarantineCause::connection},
        {"pgrst302", "PGRST302", QString(), {}, QuarantineCause::connection},
        {"http600", "600", QString(), {}, QuarantineCause::unknown},
        {"socketBeforeRule",
         "P0001",
         QStringLiteral("SocketEXCEPTION: reset"),
         {},
         QuarantineCause::connection},
        {"timedOut", "", QStringLiteral("request Timed Out"), {}, QuarantineCause::connection},
        {"sealedWithDate",
         "P0002",
         QStringLiteral("business date 2026-03-10 is closed for pharmacy ph"),
         {},
         QuarantineCause::sealedDay,
         QStringLiteral("2026-03-10")},
        {"sealedNoDate", "P0002", QStringLiteral("day sealed"), {}, QuarantineCause::sealedDay},
        {"sealedByPhrase",
         "XX000",
         QStringLiteral("Business date 2026-01-02 IS CLOSED FOR PHARMACY"),
         {},
         QuarantineCause::sealedDay},
        {"closedShiftEditOnly",
         "P0001",
         closedShiftMessage(),
         {item, updateInS},
         QuarantineCause::closedShiftEdit},
        {"closedShiftInsert",
         "P0001",
         closedShiftMessage(),
         {updateInS, insertInS},
         QuarantineCause::closedShift,
         std::nullopt,
         std::nullopt,
         kShiftS},
        {"closedShiftNoOps",
         "P0001",
         closedShiftMessage(),
         {},
         QuarantineCause::closedShift,
         std::nullopt,
         std::nullopt,
         kShiftS},
        {"closedShiftNoId",
         "P0001",
         QStringLiteral("cannot be posted into it"),
         {updateInS},
         QuarantineCause::closedShift},
        {"returnDrawer",
         "P0001",
         QStringLiteral("A return must post into an open drawer"),
         {item, insertInS},
         QuarantineCause::closedShift,
         std::nullopt,
         std::nullopt,
         kShiftS},
        {"drawersOpen",
         "P0001",
         QStringLiteral("drawers still open on or before 2026-03-10"),
         {},
         QuarantineCause::drawersOpen},
        {"expiredOff",
         "P0001",
         QStringLiteral("Dispensing expired stock is disabled"),
         {},
         QuarantineCause::settingOff,
         std::nullopt,
         QStringLiteral("السماح بصرف دفعة منتهية الصلاحية")},
        {"substitutionOff",
         "P0001",
         QStringLiteral("batch substitution on purchase returns is disabled"),
         {},
         QuarantineCause::settingOff,
         std::nullopt,
         QStringLiteral("استبدال الدفعة في مردود الشراء")},
        {"otherRule",
         "P0001",
         QStringLiteral("return exceeds sold quantity"),
         {},
         QuarantineCause::rule},
        {"ceiling",
         "42501",
         QStringLiteral("discount above ceiling for profile x"),
         {},
         QuarantineCause::discountCeiling},
        {"permission",
         "42501",
         QStringLiteral("permission denied"),
         {},
         QuarantineCause::permission},
        {"parentInvoice",
         "23503",
         QStringLiteral(
             "insert violates foreign key constraint \"invoices_parent_invoice_id_fkey\""),
         {},
         QuarantineCause::missingRecord,
         std::nullopt,
         QStringLiteral("الفاتورة الأصلية")},
        {"expenseCategory",
         "23503",
         QStringLiteral("violates foreign key constraint \"cash_ledger_expense_category_id_fkey\""),
         {},
         QuarantineCause::missingRecord,
         std::nullopt,
         QStringLiteral("باب المصروف")},
        {"endsWithColumn",
         "23503",
         QStringLiteral("violates constraint \"fk_invoice_id\""),
         {},
         QuarantineCause::missingRecord,
         std::nullopt,
         QStringLiteral("الفاتورة")},
        {"batchNotFound",
         "23503",
         QStringLiteral("Batch b1 not found"),
         {},
         QuarantineCause::missingRecord,
         std::nullopt,
         QStringLiteral("الدفعة")},
        {"parentLine",
         "23503",
         QStringLiteral("parent line x missing"),
         {},
         QuarantineCause::missingRecord,
         std::nullopt,
         QStringLiteral("سطر الفاتورة الأصلية")},
        {"unnamedMissing", "23503", QStringLiteral("missing"), {}, QuarantineCause::missingRecord},
        {"duplicate", "23505", QString(), {}, QuarantineCause::duplicate},
        {"check", "23514", QString(), {}, QuarantineCause::rule},
        {"empty", "", QString(), {}, QuarantineCause::unknown},
    };
}

class QuarantineDiagnosisTest : public ::testing::TestWithParam<DiagnosisCase> {};

TEST_P(QuarantineDiagnosisTest, DiagnosesTheCause) {
    const DiagnosisCase& c = GetParam();
    // The code is passed as a string here even when it is empty; an absent code is tried in the
    // text test below.
    const QuarantineDiagnosis d = diagnoseQuarantine(c.message, c.ops, QString::fromLatin1(c.code));
    // Compared by name so that a failure shows readable causes instead of raw enum values.
    EXPECT_EQ(quarantine_cause::name(d.cause), quarantine_cause::name(c.cause))
        << d.toString().toStdString();
    EXPECT_EQ(d.day, c.day);
    EXPECT_EQ(d.subject, c.subject);
    EXPECT_EQ(d.shiftId, c.shiftId);
}

// The case name becomes part of the test's name, so it must be unique in the table and hold
// nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, QuarantineDiagnosisTest, ::testing::ValuesIn(diagnosisCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QuarantineDiagnosisText, GroupKeysAndTextForm) {
    // There is no code at all: the wording alone leads to sealedDay, and the date is taken from
    // it.
    const auto dated = diagnoseQuarantine(
        QStringLiteral("business date 2026-03-10 is closed for pharmacy ph"), {}, std::nullopt);
    EXPECT_EQ(dated.groupKey(), QStringLiteral("sealedDay:2026-03-10"));
    EXPECT_EQ(dated.toString(), QStringLiteral("QuarantineDiagnosis(sealedDay, 2026-03-10)"));
    // The other way round: there is no message, so the code alone decides. Without a day the key
    // is the bare cause, with no colon.
    EXPECT_EQ(diagnoseQuarantine(std::nullopt, {}, QStringLiteral("P0002")).groupKey(),
              QStringLiteral("sealedDay"));
    // Sessions group together whatever their id.
    EXPECT_EQ(diagnoseQuarantine(closedShiftMessage(), {}, QStringLiteral("P0001")).groupKey(),
              QStringLiteral("closedShift"));
    EXPECT_EQ(quarantine_cause::tier(QuarantineCause::closedShiftEdit), QuarantineTier::retry);
    EXPECT_EQ(quarantine_cause::tier(QuarantineCause::duplicate), QuarantineTier::support);
    EXPECT_EQ(quarantine_cause::label(QuarantineCause::sealedDay), QStringLiteral("يوم مختوم"));
}

}  // namespace
}  // namespace velora::sync
