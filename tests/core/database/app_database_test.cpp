/*
 * Checks how AppDatabase picks, creates, opens and closes the encrypted database file of a
 * pharmacy, using real files in a temporary folder. The index, databases.json, lists the known
 * files and the active pharmacy, while a row in device_state ties a file to its pharmacy. A stamp
 * written into an open database is noticed at the next open, which then records it in the index,
 * so many tests go through open, stamp, close and open again. The open instance is shared by the
 * whole process, and so each test must leave it closed.
 */
#include "core/database/app_database.h"
#include "core/config/app_support.h"
#include "core/database/database_index_store.h"
#include "core/database/synced_transaction.h"
#include "core/utils/errors.h"
#include "support/migrated_db.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velora {
namespace {

using testing::await;

const QString kAppDatabaseKey = QStringLiteral("Zm9vYmFyYmF6cXV1eA==");
// Upper case and dashes are deliberate: they show how the id is changed to form a file name.
const QString kAppDatabasePharmacy = QStringLiteral("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");

class AppDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::ensureCoreApp();
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(m_dir.isValid());
        // Set before any open, so that the databases land in this test's own folder.
        appsupport::overrideFolder(folder());
    }
    // Closes the database while the folder override still holds. An instance left open would be
    // handed to the next test, as open() returns the existing one whatever its arguments.
    void TearDown() override {
        if (AppDatabase::isOpen()) {
            await(AppDatabase::instance()->close());
        }
        appsupport::overrideFolder(std::nullopt);
    }

    // This subfolder does not exist at first, which leaves its creation to the first open.
    QString folder() const { return m_dir.filePath("support/velora"); }
    QString path(const QString& name) const { return QDir(folder()).filePath(name); }
    DatabaseIndexStore store() const { return DatabaseIndexStore(folder()); }
    // Reads the file's bytes directly, so call it while the database is closed.
    QByteArray digest(const QString& name) const {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    std::shared_ptr<AppDatabase> open(std::optional<QString> key = kAppDatabaseKey,
                                      std::optional<QString> pharmacy = std::nullopt) {
        return await(AppDatabase::open(std::move(key), std::move(pharmacy)));
    }
    void close() { await(AppDatabase::instance()->close()); }

    // Stamps the database as a pharmacy's, the way a sign-in would.
    void stamp(const QString& id, std::optional<QString> name) {
        auto db = AppDatabase::instance();
        // The name is optional: without one, the stamp is written but the pharmacies table gets no
        // row.
        await(db::applyTransaction(db->pool(), [id, name](db::Connection& c) {
            c.exec(
                "INSERT INTO device_state (id, value, updated_at) VALUES ('pharmacy_id', ?, "
                "'2026-01-01T00:00:00.000Z')",
                {id});
            if (name) {
                c.exec(
                    "INSERT INTO pharmacies (id, name, created_at, updated_at) VALUES (?, ?, "
                    "'2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z')",
                    {id, *name});
            }
        }));
    }

    QTemporaryDir m_dir;
};

TEST_F(AppDatabaseTest, FirstOpenCreatesTheFolderTheIndexAndAnEmptyDatabase) {
    const auto db = open();
    EXPECT_EQ(db->fileName(), "dispentra.db");
    EXPECT_FALSE(db->pharmacyId());
    EXPECT_EQ(AppDatabase::instance(), db);
    EXPECT_TRUE(QFile::exists(path("dispentra.db")));
    EXPECT_EQ(store().read(), DatabaseIndex());  // written, and untouched by the open
    EXPECT_TRUE(QFile::exists(path("databases.json")));
    EXPECT_EQ(await(db->pendingOperationCount()), 0);
    EXPECT_TRUE(db->pool().isEncrypted());
}

TEST_F(AppDatabaseTest, OpeningTwiceReturnsTheSameDatabaseWhateverTheArguments) {
    const auto first = open();
    EXPECT_EQ(open(), first);
    // With a database already open, a different key and pharmacy are ignored: no error, and no
    // second file on disk.
    EXPECT_EQ(open(QString("another key"), kAppDatabasePharmacy), first);
    EXPECT_FALSE(QFile::exists(path(DatabaseIndexStore::fileNameFor(kAppDatabasePharmacy))));
}

TEST_F(AppDatabaseTest, AfterCloseThereIsNoInstanceUntilTheNextOpen) {
    const auto first = open();
    close();
    EXPECT_FALSE(AppDatabase::isOpen());
    // A holder of the old pointer keeps a valid object, but its pool is closed.
    EXPECT_TRUE(first->pool().isClosed());
    try {
        AppDatabase::instance();
        ADD_FAILURE() << "instance() after close";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "AppDatabase.open() has not completed yet.");
    }
    const auto second = open();
    // The first object is still held here, so the new one cannot reuse its address and the
    // comparison means something.
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->pool().isClosed());
}

// The key goes to SQLCipher as given: a quote in it neither breaks the open
// nor changes what is run.
TEST_F(AppDatabaseTest, AKeyWithAQuoteOpensItsFileAgain) {
    const QString key = QStringLiteral("it's a key'; --");
    open(key);
    stamp("p1", QString("صيدلية"));
    close();
    // Reading the stamp back proves that the same file was decrypted, not a new one created.
    const auto db = open(key);
    EXPECT_EQ(db->pharmacyId(), QString("p1"));
}

TEST_F(AppDatabaseTest, AWrongKeyFailsAndLeavesTheFileUntouched) {
    open();
    stamp("p1", QString("N"));
    close();
    // Taken with the database closed, so that both digests compare the file at rest.
    const QByteArray before = digest("dispentra.db");
    EXPECT_THROW(open(QString("wrong key")), db::WrongKeyError);
    EXPECT_FALSE(AppDatabase::isOpen());
    EXPECT_EQ(digest("dispentra.db"), before);
    EXPECT_EQ(open()->pharmacyId(), QString("p1"));  // the right key still opens it
}

TEST_F(AppDatabaseTest, AStampedDatabaseIsRecordedInTheIndex) {
    open();
    stamp("p1", QString("صيدلية الشفاء"));
    EXPECT_FALSE(AppDatabase::instance()->pharmacyId());  // read at open only
    close();
    // Opening does the recording: it reads the stamp and the pharmacy's name from the file and
    // writes both to the index, with p1 as the active pharmacy.
    const auto reopened = open();
    EXPECT_EQ(reopened->pharmacyId(), QString("p1"));
    // Read on the write connection: opening paid one key derivation, not two.
    EXPECT_EQ(reopened->pool().openReaderCount(), 0);
    EXPECT_EQ(store().read(),
              DatabaseIndex({KnownDatabase("p1", "dispentra.db", QString("صيدلية الشفاء"))},
                            std::nullopt, QString("p1")));
}

TEST_F(AppDatabaseTest, AStampWithoutAPharmacyRowIsRecordedWithoutAName) {
    open();
    stamp("p1", std::nullopt);
    close();
    open();
    // The missing pharmacies row costs the entry its name and nothing else.
    EXPECT_EQ(store().read().entries(),
              (std::vector<KnownDatabase>{KnownDatabase("p1", "dispentra.db")}));
}

TEST_F(AppDatabaseTest, AnEmptyFileTheIndexNamesIsRefusedAndKeptAsItIs) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    // The index says this file belongs to p1, so finding it empty means that data is missing.
    // Creating a new database in its place would hide the loss.
    store().write(DatabaseIndex({KnownDatabase("p1", "dispentra.p1.db", QString("N"))},
                                std::nullopt, QString("p1")));
    { QFile(path("dispentra.p1.db")).open(QIODevice::WriteOnly); }
    // The same file is reached in two ways: by naming p1, and by naming none, which falls back on
    // the active pharmacy.
    for (const std::optional<QString>& pharmacy :
         {std::optional<QString>("p1"), std::optional<QString>()}) {
        try {
            open(kAppDatabaseKey, pharmacy);
            ADD_FAILURE() << "an empty database of a pharmacy opened";
        } catch (const db::DatabaseError& error) {
            EXPECT_NE(QString::fromUtf8(error.what()).indexOf("p1"), -1) << error.what();
        }
        EXPECT_FALSE(AppDatabase::isOpen());
    }
    // Still zero bytes and no write-ahead log, so the refused opens wrote nothing to it.
    EXPECT_EQ(QFileInfo(path("dispentra.p1.db")).size(), 0);
    EXPECT_FALSE(QFile::exists(path("dispentra.p1.db-wal")));
    EXPECT_EQ(store().read().entries().size(), 1u);
}

TEST_F(AppDatabaseTest, AnEmptyFileNoIndexNamesIsCreatedAfresh) {
    // A crash during the very first open leaves an empty file and no entry.
    ASSERT_TRUE(QDir().mkpath(folder()));
    { QFile(path("dispentra.db")).open(QIODevice::WriteOnly); }
    EXPECT_EQ(open()->fileName(), "dispentra.db");
    // The log's size is added because, while the database is open, new pages may still be in the
    // -wal file. A file that does not exist counts as 0.
    EXPECT_GT(QFileInfo(path("dispentra.db")).size() + QFileInfo(path("dispentra.db-wal")).size(),
              0);
}

TEST_F(AppDatabaseTest, OpeningAnUnknownPharmacyCreatesItsOwnFile) {
    const auto db = open(kAppDatabaseKey, kAppDatabasePharmacy);
    // The id is put in lower case and loses its dashes: 0A1B2C3D-4E5F becomes 0a1b2c3d4e5f.
    EXPECT_EQ(db->fileName(), "dispentra.0a1b2c3d4e5f60718293a4b5c6d7e8f9.db");
    EXPECT_TRUE(QFile::exists(path(db->fileName())));
    EXPECT_FALSE(QFile::exists(path("dispentra.db")));
}

TEST_F(AppDatabaseTest, ResolvingTheFileToOpen) {
    // Two pharmacies and none active: no file can be chosen.
    open(kAppDatabaseKey, QString("a"));
    close();
    open(kAppDatabaseKey, QString("b"));
    close();
    // Written after both files were closed, to replace what the opens recorded. The active
    // pharmacy "c" has no entry, so it counts as none and open() cannot choose between a and b.
    store().write(
        DatabaseIndex({KnownDatabase("a", "dispentra.a.db"), KnownDatabase("b", "dispentra.b.db")},
                      std::nullopt, QString("c")));
    try {
        open();
        ADD_FAILURE() << "opened without a pharmacy";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(),
                     "this device holds 2 pharmacies and none is marked active; open() needs a "
                     "pharmacyId");
    }
    EXPECT_FALSE(AppDatabase::isOpen());
    // Named: the pharmacy's entry.
    EXPECT_EQ(open(kAppDatabaseKey, QString("b"))->fileName(), "dispentra.b.db");
    close();
    // Last active: its entry.
    store().write(
        DatabaseIndex({KnownDatabase("a", "dispentra.a.db"), KnownDatabase("b", "dispentra.b.db")},
                      std::nullopt, QString("a")));
    // Again no pharmacy is named, but this time the active one has an entry, which settles the
    // choice.
    EXPECT_EQ(open()->fileName(), "dispentra.a.db");
    close();
}

TEST_F(AppDatabaseTest, ADamagedIndexOpensANewFirstDatabaseAndKeepsThePharmacyFiles) {
    open(kAppDatabaseKey, kAppDatabasePharmacy);
    stamp(kAppDatabasePharmacy, QString("N"));
    close();
    QFile index(path("databases.json"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Broken JSON is treated like a missing index, so the open below falls back on the first
    // database's name instead of failing.
    index.write("{damaged");
    index.close();

    EXPECT_EQ(open()->fileName(), "dispentra.db");
    close();
    // With the index entry gone, the file is found again through the name derived from the id. The
    // stamp read from it shows that it is the old file and not a new empty one.
    const auto db = open(kAppDatabaseKey, kAppDatabasePharmacy);
    EXPECT_EQ(db->fileName(), DatabaseIndexStore::fileNameFor(kAppDatabasePharmacy));
    EXPECT_EQ(db->pharmacyId(), kAppDatabasePharmacy);
}

}  // namespace
}  // namespace velora
