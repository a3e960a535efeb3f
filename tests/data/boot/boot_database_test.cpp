/*
 * Boots the application's database in a temporary folder and checks what start-up takes from it:
 * the open database and three stored preferences, each with a default. Tests that need existing
 * content call prepare first, which opens the same database with the same key and writes to it
 * before bootDatabase runs. The fixture gathers what the "boot" logger reports, so each test can
 * also tell whether a fallback was silent or warned about. A failed open is passed on to the
 * caller, unlike a failed preference read. The last test needs no database and looks only at the
 * providers that hold the booted values.
 */
#include "data/boot/boot_database.h"
#include "core/config/app_support.h"
#include "core/database/synced_transaction.h"
#include "core/display/rail_keys.h"
#include "core/providers/provider_container.h"
#include "core/providers/provider_error.h"
#include "core/utils/logger.h"
#include "data/boot/boot_providers.h"
#include "support/migrated_db.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velora {
namespace {

using testing::await;

// prepare and bootDatabase must use the same key, or the second open fails as in
// AFailedOpenReachesTheCaller.
const QString kKey = QStringLiteral("boot-key");

class BootDatabaseTest : public ::testing::Test {
protected:
    // The support folder has to be redirected before anything opens a database, so that the file
    // is created in the temporary folder.
    void SetUp() override {
        testing::ensureCoreApp();
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(m_dir.isValid());
        appsupport::overrideFolder(m_dir.filePath(QStringLiteral("support")));
        // Only "boot" records are kept, so an empty list means that start-up itself reported
        // nothing.
        logging::setListener([this](const LogRecord& record) {
            if (record.logger == QLatin1String("boot"))
                m_lines.push_back(record);
        });
    }
    // The listener goes first because it holds this fixture. The database is closed while the
    // folder override still applies and before m_dir, destroyed after this method, removes the
    // files. A test may already have closed it, hence the check.
    void TearDown() override {
        logging::setListener(nullptr);
        if (AppDatabase::isOpen())
            await(AppDatabase::instance()->close());
        appsupport::overrideFolder(std::nullopt);
    }

    // Runs `body` on the writer of a freshly opened database, outside capture.
    template <class F>
    void prepare(F body) {
        // The database remains open afterwards, so a test that needs a fresh open must close it
        // itself.
        auto db = await(AppDatabase::open(kKey));
        await(db::applyTransaction(db->pool(), std::move(body)));
    }

    QTemporaryDir m_dir;
    std::vector<LogRecord> m_lines;
};

TEST_F(BootDatabaseTest, AFreshDatabaseBootsWithTheDefaults) {
    const BootedApp booted = await(bootDatabase(kKey));
    EXPECT_EQ(booted.database, AppDatabase::instance());
    EXPECT_EQ(booted.displayScale, 100);
    EXPECT_EQ(booted.railKeys, destinations::railItems());
    EXPECT_FALSE(booted.homeSkip);
    // A preference that was never stored is a normal case and gives its default without a warning.
    EXPECT_TRUE(m_lines.empty());
}

TEST_F(BootDatabaseTest, StoredPreferencesAreReadNormalised) {
    prepare([](db::Connection& c) {
        // Scale and home flag are stored with blanks around them, which must be trimmed. In the
        // rail list the unknown "nope", the number 3 and the second "buy" are dropped.
        for (const auto& [id, value] : {std::pair{"display_scale", " 110 "},
                                        {"rail_keys", R"(["buy","stockValue","nope",3,"buy"])"},
                                        {"home_skip", " true "}}) {
            c.exec(
                "INSERT INTO device_state (id, value, updated_at) VALUES (?, ?, "
                "'2026-01-01T00:00:00.000Z')",
                {QString(id), QString(value)});
        }
    });
    const BootedApp booted = await(bootDatabase(kKey));
    EXPECT_EQ(booted.displayScale, 110);
    // Two valid entries survive, in their stored order, and sell and lists are added after them.
    EXPECT_EQ(booted.railKeys, (RailList{Destination::buy, Destination::stockValue,
                                         Destination::sell, Destination::lists}));
    EXPECT_TRUE(booted.homeSkip);
    EXPECT_TRUE(m_lines.empty());
}

// With device_state gone every read fails: start-up still goes on, with the
// defaults and one warning per preference.
TEST_F(BootDatabaseTest, ThreeUnreadablePreferencesBootWithDefaultsAndThreeWarnings) {
    // Renaming the table makes each of the three queries fail, while the database itself still
    // opens.
    prepare([](db::Connection& c) { c.exec("ALTER TABLE device_state RENAME TO device_state_x"); });
    const BootedApp booted = await(bootDatabase(kKey));
    EXPECT_EQ(booted.displayScale, 100);
    EXPECT_EQ(booted.railKeys, destinations::railItems());
    EXPECT_FALSE(booted.homeSkip);
    ASSERT_EQ(m_lines.size(), 3u);
    // The messages are compared by position, so the warnings must come in this order: scale, rail
    // keys, home.
    const char* expected[] = {"Display scale unreadable", "Rail keys unreadable",
                              "Home preference unreadable"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(m_lines[i].level, LogLevel::Warning);
        EXPECT_EQ(m_lines[i].message, expected[i]);
        ASSERT_TRUE(m_lines[i].error);
        EXPECT_TRUE(m_lines[i].error->contains("device_state")) << m_lines[i].error->toStdString();
    }
}

TEST_F(BootDatabaseTest, AFailedOpenReachesTheCaller) {
    // The empty body is enough, as the call is there to create the database under kKey.
    prepare([](db::Connection&) {});
    // Without this close the database would still be open under the right key, and the next line
    // is meant to open it anew with a wrong one.
    await(AppDatabase::instance()->close());
    EXPECT_THROW(await(bootDatabase(QStringLiteral("another key"))), db::WrongKeyError);
    EXPECT_TRUE(m_lines.empty());
}

// Without overrides the providers give the same defaults as a fresh boot. The overriding values
// all differ from those defaults, so a container that ignored them would fail here.
TEST(BootProviders, OverridesFixTheBootedValues) {
    testing::ensureCoreApp();
    ProviderContainer plain;
    EXPECT_EQ(plain.read(bootDisplayScaleProvider), 100);
    EXPECT_EQ(plain.read(bootRailKeysProvider), destinations::railItems());
    EXPECT_FALSE(plain.read(bootHomeSkipProvider));

    ProviderContainer booted({bootDisplayScaleProvider.overrideWithValue(125),
                              bootRailKeysProvider.overrideWithValue(RailList{Destination::buy}),
                              bootHomeSkipProvider.overrideWithValue(true)});
    EXPECT_EQ(booted.read(bootDisplayScaleProvider), 125);
    EXPECT_EQ(booted.read(bootRailKeysProvider), RailList{Destination::buy});
    EXPECT_TRUE(booted.read(bootHomeSkipProvider));
}

}  // namespace
}  // namespace velora
