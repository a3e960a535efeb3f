/*
 * Checks how changes to synced tables become outbox rows holding operation, key, JSON payload and
 * transaction id. Tables and columns come from the schema catalogue, so the broad tests build
 * their inserts from it instead of listing tables by hand. The row in sync_context steers the
 * outcome: a synced transaction captures changes, apply mode lets them through unrecorded, and
 * pull-only tables refuse local writes. Tests write through one of these routes and then read the
 * outbox back in seq order.
 */
#include "core/database/database_error.h"
#include "core/database/schema/capture_triggers.h"
#include "core/database/schema/schema_catalog.h"
#include "core/database/synced_transaction.h"
#include "support/migrated_db.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QRegularExpression>
#include <nlohmann/json.hpp>

namespace velora::db {
namespace {

using ::testing::HasSubstr;
using velora::testing::await;
using Json = nlohmann::ordered_json;

class CaptureTest : public velora::testing::MigratedDbTest {
protected:
    // Returns one table's payloads in capture order. The ordered JSON type keeps keys as they were
    // stored, which the column order check depends on.
    std::vector<Json> payloads(const QString& table) {
        return await(pool().read([table](Connection& c) {
            std::vector<Json> out;
            Statement s = c.prepare("SELECT payload FROM outbox WHERE table_name = ? ORDER BY seq");
            s.bind(1, table);
            while (s.step()) {
                // A NULL payload, as a delete leaves, becomes a JSON null instead of being handed
                // to the parser.
                out.push_back(s.isNull(0) ? Json() : Json::parse(s.columnText(0).toStdString()));
            }
            return out;
        }));
    }
};

// A value every column of `spec` accepts: the first value of a CHECK list, a
// JSON array for JSON columns, a number for integers, text otherwise.
SqlValue sampleFor(const ColumnDef& column) {
    const std::string& decl = column.declaration;
    // Tested before the declaration, since such a column needs valid JSON whatever its SQL type.
    // An array also makes embedded JSON distinguishable from a quoted string.
    if (column.payload == PayloadRule::Json)
        return QStringLiteral("[\"T1\", 2]");
    if (const auto at = decl.find("IN ('"); at != std::string::npos) {
        // The searched text IN (' is five characters long, so start is the first character after
        // the quote. For IN ('cash','card') the result is cash.
        const auto start = at + 5;
        return QString::fromStdString(decl.substr(start, decl.find('\'', start) - start));
    }
    // Finding the word at position 0 means the declaration starts with it. INTEGER NOT NULL gives
    // 7, while a TEXT column name falls through to v_name.
    if (decl.rfind("INTEGER", 0) == 0)
        return std::int64_t{7};
    return QString::fromStdString("v_" + column.name);
}

TEST_F(CaptureTest, EveryCapturedTablePutsItsColumnsIntoThePayloadByTheRules) {
    for (const auto& table : syncedTables()) {
        if (table.kind != TableKind::Captured)
            continue;
        SCOPED_TRACE(table.name);
        std::string names;
        std::string marks;
        SqlArgs args;
        // Names, marks and values grow in step, so the nth mark belongs to the nth column. Columns
        // id and name give "id, name" and "?, ?".
        for (const auto& c : table.columns) {
            names += (names.empty() ? "" : ", ") + c.name;
            marks += marks.empty() ? "?" : ", ?";
            args.push_back(sampleFor(c));
        }
        const std::string sql =
            "INSERT INTO " + table.name + " (" + names + ") VALUES (" + marks + ")";
        await(syncedTransaction(pool(), [sql, args](Connection& c) { c.exec(sql, args); }));

        const auto captured = payloads(QString::fromStdString(table.name));
        // Stops the test here on a miss, because front() below needs a row.
        ASSERT_EQ(captured.size(), 1u);
        const Json& payload = captured.front();
        std::vector<std::string> expected;
        for (const auto& c : table.columns) {
            if (c.payload != PayloadRule::Excluded)
                expected.push_back(c.name);
        }
        std::vector<std::string> keys;
        // Collects the keys in payload order, so the comparison fails on a wrong order as well as
        // on a missing or extra key.
        for (const auto& [key, value] : payload.items())
            keys.push_back(key);
        EXPECT_EQ(keys, expected);  // column order, no sync_xid/sync_seq, no excluded column
        for (const auto& c : table.columns) {
            if (c.payload == PayloadRule::Excluded)
                continue;
            // The JSON type must follow the column: the array text arrives as an array and not as
            // a string, and the integer 7 as a number and not as "7".
            const Json& v = payload[c.name];
            if (c.payload == PayloadRule::Json) {
                EXPECT_TRUE(v.is_array()) << c.name;
            } else if (std::holds_alternative<std::int64_t>(sampleFor(c))) {
                EXPECT_TRUE(v.is_number_integer()) << c.name;
            } else {
                EXPECT_TRUE(v.is_string()) << c.name;
            }
        }
    }
    // The four local-only columns are the excluded ones.
    EXPECT_FALSE(payloads("invoices").front().contains("balance_iqd"));
    EXPECT_FALSE(payloads("shifts").front().contains("variance_iqd"));
    EXPECT_FALSE(payloads("stock_count_lines").front().contains("variance_qty"));
    EXPECT_FALSE(payloads("document_overrides").front().contains("is_self_approved"));
    // The front() calls here rely on the loop above having captured a row for these tables. The
    // stored text must come back as the same structure, with "T1" and the number 2.
    EXPECT_EQ(payloads("day_closures").front()["open_terminals"], Json::parse(R"(["T1", 2])"));
}

TEST_F(CaptureTest, UpdatesDeletesAndRepeatedWritesAreCapturedInOrder) {
    await(syncedTransaction(pool(), [](Connection& c) {
        c.exec(
            "INSERT INTO categories (id, pharmacy_id, name, created_at, updated_at) "
            "VALUES ('c1', 'ph', 'Pain', 't', 't')");
        // Row triggers fire for a matched row even when its values stay the same, so this
        // statement adds an outbox row of its own.
        c.exec("UPDATE categories SET name = name WHERE id = 'c1'");  // changes nothing
        c.exec("UPDATE categories SET note = NULL, sort_order = 3 WHERE id = 'c1'");
        c.exec("DELETE FROM categories WHERE id = 'c1'");
    }));
    // The payload is read as an optional so that the NULL of a delete can be told apart from text.
    const auto rows = await(pool().read([](Connection& c) {
        std::vector<std::tuple<QString, QString, std::optional<QString>, QString>> out;
        Statement s = c.prepare("SELECT op, pk, payload, txn_id FROM outbox ORDER BY seq");
        while (s.step())
            out.emplace_back(s.columnText(0), s.columnText(1), s.columnTextOrNull(2),
                             s.columnText(3));
        return out;
    }));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(std::get<0>(rows[0]), "insert");
    EXPECT_EQ(std::get<0>(rows[1]), "update");
    EXPECT_EQ(std::get<0>(rows[2]), "update");
    EXPECT_EQ(std::get<0>(rows[3]), "delete");
    // All four rows name the same record and carry one transaction id, because they were written
    // in one synced transaction.
    for (const auto& r : rows) {
        EXPECT_EQ(std::get<1>(r), "c1");
        EXPECT_EQ(std::get<3>(r), std::get<3>(rows[0]));
    }
    ASSERT_TRUE(std::get<2>(rows[1]).has_value());
    EXPECT_EQ(Json::parse(std::get<2>(rows[1])->toStdString())["name"], "Pain");
    const Json third = Json::parse(std::get<2>(rows[2])->toStdString());
    // Setting a column to NULL is a change like others: note arrives as null and sort_order as the
    // number 3.
    EXPECT_TRUE(third["note"].is_null());
    EXPECT_EQ(third["sort_order"], 3);
    // A delete carries no payload; the key in pk is enough to identify the row.
    EXPECT_FALSE(std::get<2>(rows[3]).has_value());
}

TEST_F(CaptureTest, OutboxKeepsItsOwnSequenceAndCaptureTime) {
    auto insert = [this](const char* id) {
        await(syncedTransaction(pool(), [id = QString::fromLatin1(id)](Connection& c) {
            c.exec(
                "INSERT INTO kits (id, pharmacy_id, name, created_at, updated_at) VALUES (?, 'ph', "
                "'K', 't', 't')",
                {id});
        }));
    };
    insert("k1");
    const auto first = count("SELECT max(seq) FROM outbox");
    // The outbox is not captured itself, so a plain write may empty it. Numbering by the highest
    // remaining seq would start over after this.
    await(pool().write([](Connection& c) { c.exec("DELETE FROM outbox"); }));
    insert("k2");
    // The sequence goes on from its old height although the table was empty, so a seq is not given
    // out twice.
    EXPECT_GT(count("SELECT max(seq) FROM outbox"), first);
    // The kit was inserted with 't' as its created_at, so a proper date and time here must have
    // been stamped by the capture.
    const auto created = std::get<QString>(value("SELECT created_at FROM outbox"));
    EXPECT_TRUE(
        QRegularExpression("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$").match(created).hasMatch())
        << created.toStdString();
}

TEST_F(CaptureTest, InvalidJsonInAJsonColumnAbortsTheWrite) {
    // A null pointer is bound as SQL NULL, other input as text. The id is built from the index of
    // the variant's active alternative, so the two cases get different ids.
    auto write = [this](const char* detail) {
        return syncedTransaction(pool(), [d = detail ? SqlValue(QString::fromLatin1(detail))
                                                     : SqlValue(nullptr)](Connection& c) {
            c.exec(
                "INSERT INTO document_overrides (id, pharmacy_id, invoice_id, kind, approved_by, "
                "requested_by, "
                "reason, detail, occurred_at, business_date, created_at) VALUES (?, 'ph', 'i', "
                "'credit_limit', "
                "'a', 'r', 'why', ?, 't', 'd', 't')",
                {QStringLiteral("o%1").arg(d.index()), d});
        });
    };
    // The error undoes the insert as well, so neither the row nor a broken payload stays behind.
    EXPECT_THROW(await(write("{not json")), DatabaseError);
    EXPECT_EQ(count("SELECT count(*) FROM document_overrides"), 0);
    // NULL is not malformed JSON: the write passes and the payload holds null for detail.
    await(write(nullptr));
    EXPECT_TRUE(payloads("document_overrides").front()["detail"].is_null());
}

TEST_F(CaptureTest, ApplyModeNeitherCapturesNorRefuses) {
    // Unlike the capture test, this runs through the pull-only tables too, since apply mode must
    // let writes to them pass.
    for (const auto& table : syncedTables()) {
        SCOPED_TRACE(table.name);
        std::string names;
        std::string marks;
        SqlArgs args;
        for (const auto& c : table.columns) {
            names += (names.empty() ? "" : ", ") + c.name;
            marks += marks.empty() ? "?" : ", ?";
            args.push_back(sampleFor(c));
        }
        const std::string name = table.name;
        await(applyTransaction(pool(), [=](Connection& c) {
            c.exec("INSERT INTO " + name + " (" + names + ") VALUES (" + marks + ")", args);
            // Exactly one row exists at this point, so the update and the delete both reach row
            // triggers. The delete also leaves the table empty for the next one.
            c.exec("UPDATE " + name + " SET id = id");
            c.exec("DELETE FROM " + name);
        }));
    }
    EXPECT_EQ(count("SELECT count(*) FROM outbox"), 0);
    // With a transaction id standing, apply mode still lets everything through.
    await(pool().write([](Connection& c) {
        // Set by hand to combine apply mode with a transaction id. The mode has to win: one insert
        // goes to a pull-only table and one to a captured table, and neither is refused or
        // recorded.
        c.exec("UPDATE sync_context SET mode = 'apply', txn_id = 'x' WHERE id = 1");
        c.exec(
            "INSERT INTO sync_quarantine (id, pharmacy_id, reason, target_table, payload, "
            "created_at) "
            "VALUES ('q', 'ph', 'validation', 'invoices', '{}', 't')");
        c.exec(
            "INSERT INTO kits (id, pharmacy_id, name, created_at, updated_at) VALUES ('k', 'ph', "
            "'K', 't', 't')");
        // The context is a stored row, so without this reset apply mode would outlast the
        // transaction.
        c.exec("UPDATE sync_context SET mode = 'local', txn_id = NULL WHERE id = 1");
    }));
    EXPECT_EQ(count("SELECT count(*) FROM outbox"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM sync_quarantine"), 1);
}

TEST_F(CaptureTest, PullOnlyTablesRefuseLocalWritesEvenInsideASyncedTransaction) {
    for (const char* table : {"role_permissions", "profile_permissions", "stock_snapshots",
                              "pack_corrections", "sync_quarantine"}) {
        const std::string name = table;
        try {
            // This call is expected to pass, as nothing is there to delete. The exception has to
            // come from the insert that follows.
            await(syncedTransaction(pool(),
                                    [name](Connection& c) { c.exec("DELETE FROM " + name); }));
            // A DELETE of no rows fires no row trigger; an insert must be refused.
            await(syncedTransaction(pool(), [name](Connection& c) {
                // Only id is supplied, yet the error must be the trigger's own message and not a
                // complaint about another column.
                c.exec("INSERT INTO " + name + " (id) VALUES ('x')");
            }));
            ADD_FAILURE() << name << " took a local write";
        } catch (const DatabaseError& e) {
            EXPECT_THAT(e.what(), HasSubstr("sync: " + name + " is pull-only"));
        }
    }
}

TEST_F(CaptureTest, ReplayingTheCaptureStatementsChangesNothing) {
    await(pool().write([](Connection& c) {
        // The migrated database already has these triggers, so even the first round is a replay.
        for (int round = 0; round < 2; ++round) {
            for (const auto& sql : captureStatements())
                c.exec(sql);
        }
    }));
    // This is the total for the whole schema and has to change along with the number of triggers.
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), 123);
    // No name occurs twice, so the grouped query returns no row, which count() reports as -1.
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' GROUP BY name "
                    "HAVING count(*) > 1"),
              -1);
    EXPECT_EQ(count("SELECT count(*) FROM sync_context"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM sync_context WHERE txn_id IS NULL AND mode = 'local'"),
              1);
    // A second context row must be impossible, because the mode and transaction id are looked up
    // under id 1.
    EXPECT_THROW(await(pool().write(
                     [](Connection& c) { c.exec("INSERT INTO sync_context (id) VALUES (2)"); })),
                 DatabaseError);
}

}  // namespace
}  // namespace velora::db
