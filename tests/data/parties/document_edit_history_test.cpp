// The document edit log: the void stamp as readers build it, the history of
// one document newest first, and the current value of a field.

#include "parties_fixture.h"

#include "core/database/row.h"
#include "data/documents/document_edit_fields.h"
#include "data/documents/document_void.h"
#include "data/purchasing/purchase_edit_providers.h"
#include "data/purchasing/purchase_edit_repository.h"
#include "support/rows.h"

#include <QTimeZone>

namespace velora::testing {
namespace {

// Seeds the edit log with raw rows and reads it back through PurchaseEditRepository, and reads a
// void stamp from bound values rather than from a stored document. SetUp gives u1 a profile, so an
// edit by u1 has a name to show while one by another id has none. The repository shares the
// fixture's pool, so rows added by edit() are committed before a history is watched.
class DocumentEditHistoryTest : public PartiesDbTest {
protected:
    void SetUp() override {
        PartiesDbTest::SetUp();
        m_edits = std::make_unique<PurchaseEditRepository>(m_pool, m_clock);
        person(QStringLiteral("u1"), QStringLiteral("owner"), {});
    }
    // Inserts one log row with a NULL old value. The time goes in as text, and the history is
    // ordered on it, so keep the one fixed-width UTC form: "2026-03-09T08:00:00.000Z" sorts before
    // "2026-03-09T09:00:00.000Z".
    void edit(const std::string& id, const std::string& docId, const std::string& field,
              const std::string& newValue, const std::string& at,
              const std::string& editor = "u1") {
        sql(insertRow("document_edits", {{"id", id},
                                         {"doc_id", docId},
                                         {"field", field},
                                         {"old_value", std::nullopt},
                                         {"new_value", newValue},
                                         {"edited_by", editor},
                                         {"occurred_at", at}}));
    }
    // Selects the three bound values under the names void_at, void_why and void_by, so
    // DocumentVoid::read gets a real result row without a document behind it. The aliases are what
    // the reader looks up and must match it.
    DocumentVoid stampOf(std::optional<QString> at, std::optional<QString> why,
                         std::optional<QString> by) {
        return await(m_pool->read([=](db::Connection& c) {
            return *c.queryOne("SELECT ? AS void_at, ? AS void_why, ? AS void_by", {at, why, by},
                               [](const db::Row& row) { return DocumentVoid::read(row); });
        }));
    }

    // A NULL or a number comes back as the empty string, so an expectation of some text fails on
    // it instead of throwing.
    QString text(const std::string& statement) {
        const auto v = value(statement);
        return std::holds_alternative<QString>(v) ? std::get<QString>(v) : QString();
    }

    std::unique_ptr<PurchaseEditRepository> m_edits;
};

TEST_F(DocumentEditHistoryTest, TheVoidStampReadsItsThreeColumns) {
    struct Case {
        const char* name;
        std::optional<QString> at;
        std::optional<QString> why;
        std::optional<QString> by;
        DocumentVoid expected;
    };
    const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()).toLocalTime();
    const QDateTime noon = QDateTime(QDate(2026, 3, 10), QTime(12, 0));
    // The mark is taken off the front once. A reason that itself begins with the mark keeps that
    // second one, an unmarked "abc" stays whole, and a missing name becomes a dash.
    const std::vector<Case> cases = {
        {"the mark taken off once",
         canonicalInstantText(noon),
         QStringLiteral("ملغى · ملغى · مكرر"),
         QStringLiteral("سارة"),
         {QStringLiteral("سارة"), noon, QStringLiteral("ملغى · مكرر")}},
        {"a reason without the mark",
         canonicalInstantText(noon),
         QStringLiteral("abc"),
         QStringLiteral("سارة"),
         {QStringLiteral("سارة"), noon, QStringLiteral("abc")}},
        {"nothing known",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {QStringLiteral("—"), epoch, QString()}},
        {"an unreadable time",
         QStringLiteral("yesterday"),
         QStringLiteral("ملغى · x"),
         std::nullopt,
         {QStringLiteral("—"), epoch, QStringLiteral("x")}},
    };
    for (const Case& c : cases) {
        const DocumentVoid v = stampOf(c.at, c.why, c.by);
        EXPECT_EQ(v, c.expected) << c.name;
        // QDateTime equality compares instants, so a value left in UTC could pass the line above.
        // The local time spec needs its own check.
        EXPECT_EQ(v.voidedAt.timeSpec(), Qt::LocalTime) << c.name;
    }
    EXPECT_EQ(DocumentVoid::logValue(QStringLiteral("abc")), QStringLiteral("ملغى · abc"));
}

TEST_F(DocumentEditHistoryTest, TheHistoryIsNewestFirstTiesByIdAndNamesMissingEditors) {
    // e3 and e2 share 09:00, and e3 goes in first, so neither the time nor the order of insertion
    // alone explains the expected order: the higher id wins the tie. e9 is the newest row but
    // belongs to d2 and must not appear.
    edit("e1", "d1", "note", "first", "2026-03-09T08:00:00.000Z");
    edit("e3", "d1", "note", "third", "2026-03-09T09:00:00.000Z", "stranger");
    edit("e2", "d1", "note", "second", "2026-03-09T09:00:00.000Z");
    edit("e9", "d2", "note", "elsewhere", "2026-03-09T10:00:00.000Z");

    const QList<DocumentEdit> history = settled(m_edits->watchEdits(QStringLiteral("d1")));
    ASSERT_EQ(history.size(), 3);
    EXPECT_EQ(history[0].newValue, QStringLiteral("third"));
    // "stranger" has no profile. The edit stays in the history with a dash for the name, so a
    // lookup that dropped unmatched editors would lose a row here.
    EXPECT_EQ(history[0].editorName, QStringLiteral("—"));
    EXPECT_EQ(history[1].newValue, QStringLiteral("second"));
    EXPECT_EQ(history[1].editorName, QStringLiteral("name of u1"));
    EXPECT_EQ(history[2].newValue, QStringLiteral("first"));
    EXPECT_EQ(history[2].occurredAt,
              QDateTime(QDate(2026, 3, 9), QTime(8, 0), QTimeZone::utc()).toLocalTime());
    EXPECT_FALSE(history[0].oldValue);
    EXPECT_FALSE(history[0].lineName);
    // The current value takes the same order.
    EXPECT_EQ(text("SELECT new_value FROM document_edits WHERE doc_id = 'd1' AND field = 'note' "
                   "ORDER BY occurred_at DESC, id DESC LIMIT 1"),
              QStringLiteral("third"));

    EXPECT_TRUE(settled(m_edits->watchEdits(QStringLiteral("none"))).isEmpty());
    EXPECT_EQ(purchaseEditsProvider(QStringLiteral("d1")).name(),
              QStringLiteral("purchaseEditsProvider(d1)"));
    // A date is cut to the first day of its month: 17 April 2027 gives 2027-04-01.
    EXPECT_EQ(PurchaseEditRepository::isoMonth(QDate(2027, 4, 17)), QStringLiteral("2027-04-01"));
    EXPECT_EQ(document_fields::label(QStringLiteral("supplier_doc_no")),
              QStringLiteral("رقم القائمة"));
}

}  // namespace
}  // namespace velora::testing
