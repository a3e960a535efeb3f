#include "core/database/connection.h"
#include "core/database/database_error.h"
#include "core/database/transaction.h"
#include "db_fixture.h"

#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>
#include <QFileInfo>

#include <string>
#include <vector>

namespace velora::db {
namespace {

using testing::DbFixture;

class ConnectionTest : public DbFixture {};

// The statement must return a row with an integer in its first column: the optional is
// dereferenced unchecked, and std::get throws on any other type.
std::int64_t intOf(Connection& c, const char* sql) {
    return std::get<std::int64_t>(*c.queryValue(sql));
}
QString textOf(Connection& c, const char* sql) {
    return std::get<QString>(*c.queryValue(sql));
}

// Turns the pointers into strings so that a comparison looks at the text; two vectors of const
// char* would compare addresses.
std::vector<std::string> strings(const std::vector<const char*>& statements) {
    return {statements.begin(), statements.end()};
}

// Opens `path` with the plain C API and the key as a quoted SQL statement.
sqlite3* openWithKeyPragma(const QString& path, const QString& key) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    // A quote inside a SQL literal is written twice, so it's becomes 'it''s'.
    QString quoted = key;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    const QByteArray sql =
        (QStringLiteral("PRAGMA key = '") + quoted + QStringLiteral("'")).toUtf8();
    // The key must be set before anything reads the file. SQLITE_OK here does not mean that the
    // key is right; a wrong one only shows at the first read. The caller owns the handle and
    // closes it.
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    return db;
}

TEST_F(ConnectionTest, SetupStatementsFollowTheConnectionsRole) {
    using V = std::vector<std::string>;
    EXPECT_EQ(strings(Connection::setupStatements({path(), QStringLiteral("k"), true, false})),
              (V{"PRAGMA busy_timeout = 30000", "PRAGMA journal_mode = WAL",
                 "PRAGMA journal_size_limit = 6291456", "PRAGMA synchronous = FULL"}));
    // Only the writer sets the journal mode. WAL is recorded in the file, so later connections
    // find it there.
    EXPECT_EQ(strings(Connection::setupStatements({path(), QStringLiteral("k"), false, false})),
              (V{"PRAGMA busy_timeout = 30000", "PRAGMA journal_size_limit = 6291456",
                 "PRAGMA synchronous = NORMAL"}));
    EXPECT_EQ(strings(Connection::setupStatements({path(), QStringLiteral("k"), false, true})),
              (V{"PRAGMA busy_timeout = 30000", "PRAGMA synchronous = NORMAL"}));
}

class ConnectionPragmaTest : public DbFixture, public ::testing::WithParamInterface<bool> {};

// Runs once unencrypted and once with a key, as the parameter says.
TEST_P(ConnectionPragmaTest, PragmasReadBackOnWriterAndReader) {
    std::optional<QString> key;
    if (GetParam())
        key = QStringLiteral("secret");
    Connection writer = Connection::open({path(), key, true, false});
    EXPECT_EQ(textOf(writer, "PRAGMA journal_mode"), QStringLiteral("wal"));
    EXPECT_EQ(intOf(writer, "PRAGMA busy_timeout"), 30000);
    EXPECT_EQ(intOf(writer, "PRAGMA journal_size_limit"), 6291456);
    // FULL: a commit is on disk when the posting returns.
    EXPECT_EQ(intOf(writer, "PRAGMA synchronous"), 2);

    // Opened after the writer, because a reader does not set WAL itself and can only report what
    // the writer has put in the file.
    Connection reader = Connection::open({path(), key, false, true});
    EXPECT_EQ(textOf(reader, "PRAGMA journal_mode"), QStringLiteral("wal"));
    EXPECT_EQ(intOf(reader, "PRAGMA busy_timeout"), 30000);
    EXPECT_EQ(intOf(reader, "PRAGMA journal_size_limit"), -1);  // never writes, left at the default
    EXPECT_EQ(intOf(reader, "PRAGMA synchronous"), 1);          // NORMAL
    EXPECT_THROW(reader.exec("CREATE TABLE t(x)"), DatabaseError);

    // Encrypted or not is visible in the file itself.
    writer.exec("CREATE TABLE t(x)");
    const bool plainHeader = bytesOf(path()).startsWith("SQLite format 3");
    EXPECT_EQ(plainHeader, !GetParam());
}

INSTANTIATE_TEST_SUITE_P(KeyedAndPlain, ConnectionPragmaTest, ::testing::Bool());

TEST_F(ConnectionTest, KeyWithQuotesOpensFilesKeyedEitherWay) {
    // Holds what would break a pasted statement: single quotes, a doubled quote, a double quote, a
    // semicolon and a comment mark. Its beginning, it's, serves as the wrong key at the end, so a
    // shortened key must not open the file.
    const QString key = QStringLiteral("it's a 'quoted'' key\"; --");
    // Keyed through the SQL statement, opened through the layer.
    {
        sqlite3* db = openWithKeyPragma(path(QStringLiteral("a.db")), key);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES (7)", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        Connection c = Connection::open({path(QStringLiteral("a.db")), key, true, false});
        EXPECT_EQ(intOf(c, "SELECT x FROM t"), 7);
    }
    // Keyed through the layer, opened through the SQL statement.
    {
        {
            // The inner scope closes this connection before the C API opens the same file.
            Connection c = Connection::open({path(QStringLiteral("b.db")), key, true, false});
            c.exec("CREATE TABLE t(x); INSERT INTO t VALUES (8)");
        }
        sqlite3* db = openWithKeyPragma(path(QStringLiteral("b.db")), key);
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT x FROM t", -1, &stmt, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(stmt, 0), 8);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    // The key really is needed.
    EXPECT_THROW(
        Connection::open({path(QStringLiteral("b.db")), QStringLiteral("it's"), true, false}),
        WrongKeyError);
}

TEST_F(ConnectionTest, WrongKeyIsRefusedAndTheFileIsLeftAlone) {
    {
        // Left as after a crash: the last commit still only in the WAL.
        Connection c = Connection::open({path(), QStringLiteral("right"), true, false});
        c.exec("CREATE TABLE t(x); INSERT INTO t VALUES (1)");
        // The last connection to close normally copies the WAL into the main file and deletes it.
        // Switching that off leaves the WAL for the checks below.
        sqlite3_db_config(c.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    const QString wal = path() + QStringLiteral("-wal");
    const QByteArray before = bytesOf(path());
    const QByteArray walBefore = bytesOf(wal);
    // The time catches a rewrite with identical bytes, which comparing contents would miss.
    const QDateTime mtime = QFileInfo(path()).lastModified();
    ASSERT_FALSE(before.isEmpty());
    ASSERT_FALSE(walBefore.isEmpty());

    // Both roles are tried because their setup differs: the writer also sets the journal mode,
    // which could write to the file.
    for (const bool writer : {true, false}) {
        SCOPED_TRACE(writer ? "writer" : "reader");
        try {
            (void)Connection::open({path(), QStringLiteral("wrong"), writer, !writer});
            FAIL() << "opened with the wrong key";
        } catch (const WrongKeyError& error) {
            EXPECT_EQ(error.code(), SQLITE_NOTADB);
            EXPECT_FALSE(
                error.message().contains(QLatin1String("wrong")));  // the key is not repeated
        }
    }
    // Without any key the encrypted file is not a database either.
    EXPECT_THROW((void)Connection::open({path(), std::nullopt, true, false}), DatabaseError);

    EXPECT_TRUE(QFileInfo::exists(path()));
    EXPECT_EQ(bytesOf(path()), before);
    EXPECT_EQ(QFileInfo(path()).lastModified(), mtime);
    EXPECT_EQ(bytesOf(wal), walBefore);
    // Comes after the comparisons, since a successful open may change the files. The row is found
    // only if the commit left in the WAL is still usable.
    Connection c = Connection::open({path(), QStringLiteral("right"), true, false});
    EXPECT_EQ(intOf(c, "SELECT count(*) FROM t"), 1);
}

TEST_F(ConnectionTest, ValuesRoundTripThroughBindingsAndGetters) {
    Connection c = Connection::open({path(), std::nullopt, true, false});
    // val has no declared type, so SQLite stores each value as it was bound, without converting
    // it.
    c.exec("CREATE TABLE v(id INTEGER PRIMARY KEY, val)");
    const QString hostile = QStringLiteral("x'); DROP TABLE v; -- صيدلية");
    // The integer is -(2^53 + 1). A double cannot hold it, so a detour through one would come back
    // as -9007199254740992. The blob has an explicit length because it starts with a zero byte.
    const std::vector<SqlValue> values{nullptr,   std::int64_t{-9007199254740993}, 3.25, hostile,
                                       QString(), QByteArray("\x00\x01\xff", 3)};
    for (const SqlValue& value : values) {
        c.exec("INSERT INTO v(val) VALUES (?)", {value});
        Statement s = c.prepare("SELECT val AS value, typeof(val) FROM v WHERE id = ?");
        s.bind(1, c.lastInsertRowId());
        ASSERT_TRUE(s.step());
        // The empty string is checked through typeof as well, because it must be stored as text
        // and not as NULL.
        if (std::holds_alternative<QString>(value) && std::get<QString>(value).isEmpty()) {
            EXPECT_EQ(s.columnText("value"), QString());
            EXPECT_EQ(s.columnText(1), QStringLiteral("text"));
        } else {
            // The column is called value in the query, so this also shows that lookup by name
            // ignores case.
            EXPECT_EQ(s.columnValue("VALUE"), value);
        }
        EXPECT_FALSE(s.step());
    }
    EXPECT_EQ(intOf(c, "SELECT count(*) FROM v"), static_cast<std::int64_t>(values.size()));

    Statement s = c.prepare("SELECT NULL AS n, 5 AS i, 'a' AS t");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.columnCount(), 3);
    EXPECT_EQ(s.columnName(2), QStringLiteral("t"));
    EXPECT_TRUE(s.isNull("n"));
    EXPECT_EQ(s.columnIntOrNull("n"), std::nullopt);
    EXPECT_EQ(s.columnTextOrNull("n"), std::nullopt);
    EXPECT_EQ(s.columnIntOrNull("i"), 5);
    EXPECT_EQ(s.columnTextOrNull(2), QStringLiteral("a"));
    EXPECT_THROW(s.columnInt("missing"), DatabaseError);
}

TEST_F(ConnectionTest, StatementsResetAndReuse) {
    Connection c = Connection::open({path(), std::nullopt, true, false});
    c.exec("CREATE TABLE n(x)");
    Statement insert = c.prepare("INSERT INTO n VALUES (?)");
    for (int i = 0; i < 3; ++i) {
        insert.bind(1, i);
        // An INSERT returns no row, so step() gives false although the statement has run.
        EXPECT_FALSE(insert.step());
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        insert.reset();
    }
    EXPECT_FALSE(insert.step());  // bindings cleared: NULL
    EXPECT_EQ(intOf(c, "SELECT count(*) FROM n WHERE x IS NULL"), 1);
    // 0 + 1 + 2; sum() skips the NULL row.
    EXPECT_EQ(intOf(c, "SELECT sum(x) FROM n"), 3);
}

TEST_F(ConnectionTest, FailuresCarryResultCodes) {
    Connection c = Connection::open({path(), std::nullopt, true, false});
    c.exec("CREATE TABLE u(x UNIQUE)");
    c.exec("INSERT INTO u VALUES (1)");
    try {
        c.exec("INSERT INTO u VALUES (?)", {std::int64_t{1}});
        FAIL();
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.code(), SQLITE_CONSTRAINT);
        // The extended code carries the primary one in its low byte: 2067 is 8 * 256 + 19, and 19
        // is SQLITE_CONSTRAINT.
        EXPECT_EQ(error.extendedCode(), SQLITE_CONSTRAINT_UNIQUE);
        EXPECT_TRUE(error.message().contains(QLatin1String("UNIQUE")));
    }
    try {
        c.prepare("SELEKT 1");
        FAIL();
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.code(), SQLITE_ERROR);
        EXPECT_TRUE(error.message().contains(QLatin1String("syntax")));
    }
    // SQLite itself reads an unbound parameter as NULL, and a UNIQUE column accepts NULL, so
    // without a check this would insert a row silently.
    EXPECT_THROW(c.exec("INSERT INTO u VALUES (?)", {}), DatabaseError);  // a value short
    // No row gives an empty optional, which differs from a row holding NULL.
    EXPECT_EQ(c.queryValue("SELECT x FROM u WHERE x = 99"), std::nullopt);
}

TEST_F(ConnectionTest, TransactionRollsBackUnlessCommitted) {
    Connection c = Connection::open({path(), std::nullopt, true, false});
    c.exec("CREATE TABLE t(x)");
    {
        // Leaves its scope without commit(), so the destructor rolls the insert back.
        Transaction tx(c);
        c.exec("INSERT INTO t VALUES (1)");
    }
    EXPECT_FALSE(c.inTransaction());
    EXPECT_EQ(intOf(c, "SELECT count(*) FROM t"), 0);
    {
        Transaction tx(c);
        c.exec("INSERT INTO t VALUES (2)");
        tx.commit();
    }
    EXPECT_EQ(intOf(c, "SELECT count(*) FROM t"), 1);
    // A second writer waits for the lock, then gives up with SQLITE_BUSY.
    Connection other = Connection::open({path(), std::nullopt, false, false});
    // Replaces the 30 second wait set at open, which the test would otherwise sit through.
    other.exec("PRAGMA busy_timeout = 10");
    // Takes the write lock on construction, before any statement runs, so the second constructor
    // is the call that fails.
    Transaction held(c);
    EXPECT_THROW(Transaction{other}, DatabaseError);
}

}  // namespace
}  // namespace velora::db
