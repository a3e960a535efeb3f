/*
 * Runs DatabaseIndexStore against real files in a temporary folder and checks both the
 * DatabaseIndex it hands back and the bytes it leaves in databases.json. A typical test seeds the
 * folder with put, putIndex or write, calls read, adopt or assign, then compares the result with a
 * second read or with the raw text. The store is built anew for each call, so the folder is the
 * one thing that carries state from step to step. What the logger "db.index" says, or keeps quiet
 * about, is checked too, through m_log, which listens for the whole life of the fixture.
 */
#include "core/database/database_index_store.h"
#include "core/file_size_limit.h"
#include "core/utils/errors.h"
#include "core/utils/logger.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace velora {
namespace {

using nlohmann::ordered_json;

// Collects the records of one logger while alive.
class LogCapture {
public:
    // The listener keeps a pointer to this object, so a capture must stay at one address for as
    // long as it listens.
    explicit LogCapture(QString logger) : m_logger(std::move(logger)) {
        logging::setListener([this](const LogRecord& r) {
            // Other loggers are dropped here, so an empty `lines` means that this one logger was
            // silent, not that nothing was logged.
            if (r.logger == m_logger) {
                // Level and text are joined with one space, for example "INFO dispentra.db belongs
                // to pharmacy p1", so one comparison checks both.
                lines.push_back(logLevelName(r.level) + " " + r.message);
            }
        });
    }
    // The listener must go before the members do; a record logged afterwards would otherwise be
    // appended to a destroyed list.
    ~LogCapture() { logging::setListener({}); }
    QStringList lines;

private:
    QString m_logger;
};

// GoogleTest builds a new fixture object for every test, so no test sees the files or log lines of
// another.
class DatabaseIndexTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // The file is closed when `f` goes out of scope, so the bytes are on disk before a store opens
    // it. A failed ASSERT leaves this helper but not the test that called it.
    void put(const QString& name, const QByteArray& bytes) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // A missing file and an empty one both give an empty array; tests for which the difference
    // matters ask QFile::exists instead.
    QByteArray get(const QString& name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // dump() without an indent gives one compact line, while the store writes indented text. A
    // rewrite by the store therefore changes the bytes even when the content stays equal.
    void putIndex(const ordered_json& json) { put("databases.json", json.dump().c_str()); }
    // Parsing throws on an absent or malformed file, which fails the test rather than comparing
    // against nothing.
    ordered_json indexJson() const {
        const QByteArray bytes = get("databases.json");
        return ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size());
    }
    // A new store for each call keeps anything one instance might remember out of the next step.
    DatabaseIndexStore store() const { return DatabaseIndexStore(m_dir.path()); }

    QTemporaryDir m_dir;
    // Declared last, so it is destroyed first and stops listening while the rest of the fixture
    // still exists.
    LogCapture m_log{"db.index"};
};

// ---- safe file names

struct NameCase {
    // Raw bytes rather than a QString, since one case spells its name as UTF-8 escapes.
    std::string name;
    bool accepted;
};

// Adds the name parameter to the index fixture, so each name gets its own folder and log.
class SafeFileNameTest : public DatabaseIndexTest,
                         public ::testing::WithParamInterface<NameCase> {};

TEST_P(SafeFileNameTest, EntriesAndTheUnassignedFileNeedASafeName) {
    const NameCase c = GetParam();
    // The same name goes to both places that hold a file name, an entry and "unassigned", so one
    // case checks both readers. The extra pair of braces makes "databases" an array with one
    // object in it.
    putIndex({{"databases", {{{"pharmacy_id", "p1"}, {"file", c.name}}}}, {"unassigned", c.name}});
    const DatabaseIndex index = store().read();
    // A refused name costs the entry that carries it; the read itself still succeeds.
    EXPECT_EQ(index.entries().size(), c.accepted ? 1u : 0u);
    EXPECT_EQ(index.unassigned().has_value(), c.accepted);
    // Refused names are dropped without a log line, unlike a damaged file, which is warned about.
    EXPECT_TRUE(m_log.lines.isEmpty()) << m_log.lines.join("\n").toStdString();
}

// The cases mark the edges of the rule. 128 characters pass and 129 do not. Reserved device names
// are refused in either case and by the part before the first dot, so "Nul.tar.gz" fails, but they
// must match in full: "COM0", "COM10" and "console" pass. Separators, a colon, a double or
// trailing dot, blanks and letters outside ASCII are refused as well.
INSTANTIATE_TEST_SUITE_P(
    Names, SafeFileNameTest,
    ::testing::Values(NameCase{"dispentra.db", true}, NameCase{"dispentra.0a1b2c.db", true},
                      NameCase{std::string(128, 'a'), true}, NameCase{"-x_y.DB", true},
                      NameCase{"COM0.db", true}, NameCase{"COM10.db", true},
                      NameCase{"console.db", true}, NameCase{"", false},
                      NameCase{std::string(129, 'a'), false}, NameCase{"a/b.db", false},
                      NameCase{"/etc/passwd", false}, NameCase{"a\\b.db", false},
                      NameCase{"a..b", false}, NameCase{"..", false}, NameCase{".", false},
                      NameCase{"a.db.", false}, NameCase{"C:x.db", false}, NameCase{"CON", false},
                      NameCase{"con.db", false}, NameCase{"Nul.tar.gz", false},
                      NameCase{"prn", false}, NameCase{"AUX.db", false}, NameCase{"COM1.db", false},
                      NameCase{"lpt9", false}, NameCase{"a b.db", false},
                      NameCase{"\xd9\x85\xd9\x84\xd9\x81.db", false}, NameCase{"a\tb", false}));

// ---- reading

struct ReadCase {
    // Becomes the suffix of the test's name, so it may hold letters, digits and underscores but no
    // spaces.
    const char* name;
    // The exact bytes of the file, not a parsed value, since some cases are not valid JSON or not
    // valid UTF-8.
    std::string text;
    size_t entries;
    bool hasLastActive;
    // True expects exactly one warning, false expects no log line at all.
    bool warned;
};

class ReadTest : public DatabaseIndexTest, public ::testing::WithParamInterface<ReadCase> {};

// Each text is fed to read() as the whole file; whatever it holds, the call must return an index,
// here possibly an empty one, and must not throw.
TEST_P(ReadTest, ReadNeverFailsAndLeavesTheFileAsItWas) {
    const ReadCase c = GetParam();
    put("databases.json", QByteArray::fromStdString(c.text));
    const DatabaseIndex index = store().read();
    EXPECT_EQ(index.entries().size(), c.entries);
    EXPECT_EQ(index.lastActive().has_value(), c.hasLastActive);
    if (c.warned) {
        // ASSERT rather than EXPECT, because the next check indexes the first line and must not
        // run on an empty list.
        ASSERT_EQ(m_log.lines.size(), 1);
        // Just the start is compared; the text after the colon describes the particular damage and
        // differs from case to case.
        EXPECT_TRUE(m_log.lines[0].startsWith("WARNING Ignoring an unreadable databases.json: "))
            << m_log.lines[0].toStdString();
    } else {
        EXPECT_TRUE(m_log.lines.isEmpty()) << m_log.lines.join("\n").toStdString();
    }
    // Reading must not repair or tidy the file, so that a damaged index stays available as it was
    // found.
    EXPECT_EQ(get("databases.json").toStdString(), c.text);
}

// Holds two good entries but no outer braces, so that a case can add its own "last_active" before
// closing the object.
const std::string kTwo =
    R"("databases":[{"pharmacy_id":"a","file":"a.db"},{"pharmacy_id":"b","file":"b.db"}])";

// Two kinds of fault are told apart. A wrong type in "name", "last_sync_at" or "last_active"
// discards the whole index with a warning, even when the entries are good, as in
// last_active_number. An element without a usable id or file is skipped in silence: of the eight
// in skipped_elements only "d" remains. A "databases" that is no array counts as empty, and
// last_active is still read.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadTest,
    ::testing::Values(
        ReadCase{"top_level_array", "[]", 0, false, false},
        ReadCase{"databases_number", R"({"databases":5,"last_active":"a"})", 0, true, false},
        ReadCase{"last_active_number", "{" + kTwo + R"(,"last_active":7})", 0, false, true},
        ReadCase{"malformed", R"({"databases":[)", 0, false, true},
        ReadCase{"not_utf8", "{\"last_active\":\"\xff\"}", 0, false, true},
        ReadCase{"name_number", R"({"databases":[{"pharmacy_id":"a","file":"a.db","name":5}]})", 0,
                 false, true},
        // null is not a string either; the writer never writes it
        ReadCase{"name_null", R"({"databases":[{"pharmacy_id":"a","file":"a.db","name":null}]})", 0,
                 false, true},
        ReadCase{"last_sync_null",
                 R"({"databases":[{"pharmacy_id":"a","file":"a.db","last_sync_at":null}]})", 0,
                 false, true},
        ReadCase{"last_active_null", "{" + kTwo + R"(,"last_active":null})", 0, false, true},
        ReadCase{"last_sync_number",
                 R"({"databases":[{"pharmacy_id":"a","file":"a.db","last_sync_at":1}]})", 0, false,
                 true},
        ReadCase{"skipped_elements",
                 R"({"databases":[1,"x",null,{"file":"a.db"},{"pharmacy_id":"","file":"a.db"},)"
                 R"({"pharmacy_id":"b","file":3},{"pharmacy_id":7,"file":"c.db"},)"
                 R"({"pharmacy_id":"d","file":"d.db"}],"unassigned":5})",
                 1, false, false},
        ReadCase{"two", "{" + kTwo + R"(,"last_active":"b"})", 2, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A first start has no index yet, so absence is a normal state: no warning, and reading does not
// create the file.
TEST_F(DatabaseIndexTest, MissingFileIsTheEmptyIndexWithoutAWarning) {
    EXPECT_EQ(store().read(), DatabaseIndex());
    EXPECT_TRUE(m_log.lines.isEmpty());
    EXPECT_FALSE(QFile::exists(path("databases.json")));
}

TEST_F(DatabaseIndexTest, FieldsRoundTripAndAnInvalidInstantReadsAsNone) {
    // The second entry's "yesterday" is a string, so its type is right and the entry survives;
    // just the instant is lost. A number in the same field would discard the whole index, as
    // last_sync_number shows.
    putIndex({{"version", 1},
              {"databases",
               {{{"pharmacy_id", "a"},
                 {"file", "a.db"},
                 {"name", "صيدلية الشفاء"},
                 {"last_sync_at", "2026-03-01T08:30:00.000Z"}},
                {{"pharmacy_id", "b"}, {"file", "b.db"}, {"last_sync_at", "yesterday"}}}},
              {"unassigned", "dispentra.db"},
              {"last_active", "a"}});
    const DatabaseIndex index = store().read();
    ASSERT_EQ(index.entries().size(), 2u);
    const KnownDatabase& a = index.entries()[0];
    EXPECT_EQ(a.name(), QString("صيدلية الشفاء"));
    // Asserted first, since the next line dereferences the optional.
    ASSERT_TRUE(a.lastSyncAt());
    EXPECT_EQ(*a.lastSyncAt(), QDateTime(QDate(2026, 3, 1), QTime(8, 30), Qt::UTC));
    EXPECT_FALSE(index.entries()[1].lastSyncAt());

    // Writing what was read gives the store's own layout, which the checks below pin down:
    // two-space indentation with "version" in front.
    store().write(index);
    EXPECT_EQ(store().read(), index);
    const QByteArray text = get("databases.json");
    EXPECT_TRUE(text.startsWith("{\n  \"version\": 1,\n  \"databases\": [\n    {\n"))
        << text.data();
    EXPECT_TRUE(text.contains("\"name\": \"صيدلية الشفاء\""));
    // The instant comes back with its milliseconds and the Z, in the same form as it was read.
    EXPECT_TRUE(text.contains("\"last_sync_at\": \"2026-03-01T08:30:00.000Z\""));
    // The second entry has no name, and the key must be left out: a null there would make the next
    // read reject the whole file, as the case name_null shows.
    EXPECT_FALSE(text.contains("\"name\": null"));
}

// A write that fails halfway must be all or nothing: the old bytes remain and the caller gets an
// exception.
TEST_F(DatabaseIndexTest, AFullDiskLeavesTheOldIndexInPlace) {
    putIndex(
        {{"version", 1}, {"databases", ordered_json::array()}, {"unassigned", "dispentra.db"}});
    const QByteArray before = get("databases.json");
    // The name alone is 300 characters, so the new text cannot fit under the 64-byte limit set
    // below.
    const DatabaseIndex bigger({KnownDatabase("a", "a.db", QString(300, QChar(u'x')))},
                               std::nullopt, QString("a"));
    {
        // The limit lives in its own block, so it is gone before the folder is examined.
        const testing::FileSizeLimit full(64);
        EXPECT_THROW(store().write(bigger), FileSystemError);
    }
    EXPECT_EQ(get("databases.json"), before);
    // Hidden files are listed too, so a temporary file left behind by the failed write would show
    // up here.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"databases.json"});
}

// The store does not create its folder. The test accepts any exception type, so callers cannot
// take a particular one from it.
TEST_F(DatabaseIndexTest, WriteFailsWhenTheFolderIsMissing) {
    DatabaseIndexStore missing(path("gone"));
    EXPECT_ANY_THROW(missing.write(DatabaseIndex()));
}

// ---- default file and lookup

TEST_F(DatabaseIndexTest, DefaultFile) {
    const KnownDatabase a("a", "a.db"), b("b", "b.db");
    struct Case {
        const char* name;
        DatabaseIndex index;
        std::optional<QString> expected;
    };
    // With one entry, that entry's file is the default, even if last_active names "b" and the only
    // entry is "a". With several, last_active decides, and an absent or unknown id gives no
    // default: "x.db" is not used as a fallback in the fifth case. The unassigned file counts only
    // when there are no entries.
    const std::vector<Case> cases = {
        {"empty", DatabaseIndex(), std::nullopt},
        {"unassigned only", DatabaseIndex({}, QString("dispentra.db"), std::nullopt),
         QString("dispentra.db")},
        {"one entry wins over unassigned", DatabaseIndex({a}, QString("x.db"), QString("b")),
         QString("a.db")},
        {"several, last active", DatabaseIndex({a, b}, std::nullopt, QString("b")),
         QString("b.db")},
        {"several, no last active", DatabaseIndex({a, b}, QString("x.db"), std::nullopt),
         std::nullopt},
        {"several, last active unknown", DatabaseIndex({a, b}, std::nullopt, QString("c")),
         std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.index.defaultFile(), c.expected) << c.name;
    }
    const DatabaseIndex two({a, b}, std::nullopt, std::nullopt);
    EXPECT_EQ(two.forPharmacy(QString("b")), b);
    EXPECT_EQ(two.forPharmacy(QString("c")), std::nullopt);
    // No id is a valid question with the answer "none", so a caller without a pharmacy need not
    // check first.
    EXPECT_EQ(two.forPharmacy(std::nullopt), std::nullopt);
}

// The id is lower-cased and loses its hyphens, so the 36 characters here become 32 between
// "dispentra." and ".db". The result has to pass the same rules as the names that read() accepts.
TEST_F(DatabaseIndexTest, FileNameFor) {
    EXPECT_EQ(DatabaseIndexStore::fileNameFor("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"),
              "dispentra.0a1b2c3d4e5f60718293a4b5c6d7e8f9.db");
    // "---" is refused because nothing is left of it once the hyphens are gone; the others hold
    // separators, a colon or a blank, or are empty.
    for (const char* bad : {"", "---", "../../etc", "a/b", "x\\y", "c:", "a b"}) {
        EXPECT_THROW(DatabaseIndexStore::fileNameFor(bad), std::invalid_argument) << bad;
    }
}

// ---- adopt

TEST_F(DatabaseIndexTest, AdoptOnAnEmptyFolderWritesAnEmptyIndex) {
    const DatabaseIndex index = store().adopt();
    EXPECT_EQ(index, DatabaseIndex());
    // "unassigned" and "last_active" are left out when unset rather than written as null.
    // Comparing ordered values also fixes the order of the keys.
    EXPECT_EQ(indexJson(), ordered_json::parse(R"({"version":1,"databases":[]})"));
    EXPECT_FALSE(QFile::exists(path("dispentra.db")));  // adopt never creates a database
}

// With no index but a "dispentra.db" in the folder, adopt records the file as unassigned, since
// its pharmacy is not known yet; assign() settles that later.
TEST_F(DatabaseIndexTest, AdoptTakesInTheDatabaseOfASingleDatabaseBuild) {
    // One byte is enough: adopt goes by the file's presence and does not open it as a database.
    put("dispentra.db", "x");
    const DatabaseIndex index = store().adopt();
    EXPECT_EQ(index.unassigned(), QString("dispentra.db"));
    // With no entries beside it, the unassigned file is also the one to open by default.
    EXPECT_EQ(index.defaultFile(), QString("dispentra.db"));
    EXPECT_EQ(m_log.lines, QStringList{"INFO Adopting dispentra.db from a single-database build"});
    EXPECT_EQ(indexJson()["unassigned"], "dispentra.db");
}

TEST_F(DatabaseIndexTest, AdoptDropsEntriesWhoseFileIsGoneAndKeepsLastActive) {
    put("a.db", "x");
    // Of the three files named here only a.db exists, so one entry and the unassigned file are
    // both stale.
    putIndex(
        {{"databases",
          {{{"pharmacy_id", "a"}, {"file", "a.db"}}, {{"pharmacy_id", "b"}, {"file", "b.db"}}}},
         {"unassigned", "gone.db"},
         {"last_active", "b"}});
    const DatabaseIndex index = store().adopt();
    // last_active still says "b" although its entry is gone; defaultFile() copes with that, since
    // one entry wins regardless.
    EXPECT_EQ(index, DatabaseIndex({KnownDatabase("a", "a.db")}, std::nullopt, QString("b")));
    // Comparing the whole list shows that dropping the missing unassigned file is not logged,
    // while dropping an entry is.
    EXPECT_EQ(m_log.lines, QStringList{"WARNING Index names b.db for pharmacy b, which is not on "
                                       "disk; dropping the entry"});
    EXPECT_EQ(store().read(), index);  // rewritten
}

TEST_F(DatabaseIndexTest, AdoptLeavesAConsistentIndexUnwritten) {
    put("a.db", "x");
    // Compact and without a "version", so any rewrite would show in the bytes even if the content
    // were the same.
    const QByteArray compact = R"({"databases":[{"pharmacy_id":"a","file":"a.db"}]})";
    put("databases.json", compact);
    store().adopt();
    EXPECT_EQ(get("databases.json"), compact);
}

// A damaged index is not rewritten on a device without "dispentra.db"; the
// pharmacy files stay on disk, to be found by name when opened by id.
TEST_F(DatabaseIndexTest, AdoptLeavesADamagedIndexAsItWas) {
    put("dispentra.0a1b.db", "x");
    put("databases.json", "{oops");
    // The unreadable file counts as an empty index, and the pharmacy file lying beside it is not
    // taken in by its name.
    EXPECT_EQ(store().adopt(), DatabaseIndex());
    EXPECT_EQ(get("databases.json"), "{oops");
    EXPECT_TRUE(QFile::exists(path("dispentra.0a1b.db")));
}

// ---- assign

TEST_F(DatabaseIndexTest, AssigningTheUnassignedFile) {
    putIndex({{"databases", ordered_json::array()}, {"unassigned", "dispentra.db"}});
    // The file moves from "unassigned" to an entry. No last active pharmacy was set, so p1 becomes
    // it; the next test shows that an existing one is kept.
    const DatabaseIndex index = store().assign("dispentra.db", "p1", QString("الشفاء"));
    EXPECT_EQ(index, DatabaseIndex({KnownDatabase("p1", "dispentra.db", QString("الشفاء"))},
                                   std::nullopt, QString("p1")));
    EXPECT_EQ(store().read(), index);
    EXPECT_EQ(m_log.lines, QStringList{"INFO dispentra.db belongs to pharmacy p1"});
    // The key disappears altogether instead of staying behind as null.
    EXPECT_FALSE(indexJson().contains("unassigned"));
}

// A file belongs to one pharmacy and a pharmacy has one file. Giving shared.db to "c" therefore
// removes the entry of "b" and replaces c.db, which leaves two entries out of three. last_active
// stays "a", as assigning does not switch pharmacies.
TEST_F(DatabaseIndexTest, AssigningAFileNamedByAnotherPharmacyMovesIt) {
    store().write(DatabaseIndex(
        {KnownDatabase("a", "a.db"), KnownDatabase("b", "shared.db"), KnownDatabase("c", "c.db")},
        std::nullopt, QString("a")));
    const DatabaseIndex index = store().assign("shared.db", "c");
    EXPECT_EQ(index, DatabaseIndex({KnownDatabase("a", "a.db"), KnownDatabase("c", "shared.db")},
                                   std::nullopt, QString("a")));
}

TEST_F(DatabaseIndexTest, ReassigningTheSameFileAndNameWritesNothing) {
    const QByteArray compact =
        R"({"databases":[{"pharmacy_id":"a","file":"a.db","name":"N"}],"last_active":"a"})";
    put("databases.json", compact);
    store().assign("a.db", "a", QString("N"));
    // Leaving out the name keeps the stored "N" instead of clearing it, so this call changes
    // nothing either.
    store().assign("a.db", "a");
    EXPECT_EQ(get("databases.json"), compact);
    // The "belongs to pharmacy" line is tied to a real change, so repeating an assignment stays
    // quiet.
    EXPECT_TRUE(m_log.lines.isEmpty());
}

TEST_F(DatabaseIndexTest, RenamingKeepsTheLastSyncAndANewFileLosesIt) {
    const QDateTime synced(QDate(2026, 2, 1), QTime(9, 0), Qt::UTC);
    store().write(DatabaseIndex(
        {KnownDatabase("a", "a.db", QString("old"), synced), KnownDatabase("b", "b.db")},
        std::nullopt, QString("b")));

    DatabaseIndex index = store().assign("a.db", "a", QString("new"));
    ASSERT_EQ(index.entries().size(), 2u);
    // The changed entry is put at the end, so [a, b] becomes [b, a] and "a" is now at index 1. The
    // last sync survives because the file is the same.
    EXPECT_EQ(index.entries()[1], KnownDatabase("a", "a.db", QString("new"), synced));
    EXPECT_EQ(index.lastActive(), QString("b"));

    // The last sync time speaks of the old file's content, so it must not be carried over to
    // a2.db.
    index = store().assign("a2.db", "a", QString("new"));
    EXPECT_EQ(index.entries()[1], KnownDatabase("a", "a2.db", QString("new")));
}

// Both arguments are checked before anything is written. read() would drop an entry with such a
// file name or an empty id, so storing it would lose the assignment without notice.
TEST_F(DatabaseIndexTest, AssignRefusesWhatCouldNotBeReadBack) {
    EXPECT_THROW(store().assign("../x.db", "a"), std::invalid_argument);
    EXPECT_THROW(store().assign("a.db", ""), std::invalid_argument);
    EXPECT_FALSE(QFile::exists(path("databases.json")));
}

}  // namespace
}  // namespace velora
