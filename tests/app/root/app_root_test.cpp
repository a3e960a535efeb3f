/*
 * Tests how the app root opens, switches and chooses between the databases of several pharmacies
 * on one device. A test boots a database, hands it to a root, then drives the root through a
 * picker tile or through the shared account request, and waits for switchSettled before it looks
 * at the state. The checks compare three things that must agree: the root's state, the provider
 * container it shows and the one open AppDatabase. The database is a single shared instance, so it
 * has to be closed before another boot.
 */
#include "app/root/app_root.h"
#include "core/database/connection.h"
#include "core/database/device_state.h"
#include "core/providers/account_pharmacy_request.h"
#include "core/providers/provider_container.h"
#include "core/providers/provider_error.h"
#include "core/session/root_providers.h"
#include "core/session/session_providers.h"
#include "data/boot/boot_providers.h"
#include "features/printing/application/printer_providers.h"
#include "features/shifts/application/day_auto_close.h"
#include "root_fixture.h"

#include "features/pharmacies/presentation/pharmacy_picker_screen.h"
#include "kit/controls/hover_button.h"
#include "kit/text/text_block.h"

#include <QDir>

namespace velora {
namespace {

using root_test::await;

constexpr const char* kKey = "root test key";
const QString kPharmacyA = QStringLiteral("0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b");
// The capitals and dashes matter: the file name expected for this pharmacy has the id in lower
// case without dashes.
const QString kPharmacyB = QStringLiteral("0190A1B2-C3D4-7E5F-8A9B-FFFFFFFFFFFF");

// Counts its runs: a container built afresh runs it again.
int g_runs = 0;
const Provider<int> runCounterProvider{"runCounterProvider", [](Ref&) { return ++g_runs; }};

// Reads one value of the device state through the pool; an absent key gives an empty optional.
std::optional<QString> deviceState(AppDatabase& database, const QString& key) {
    return await(database.pool().read(
        [key](db::Connection& c) { return db::DeviceStateStore::get(c, key); }));
}

class AppRootTest : public root_test::RootTest {
protected:
    // The database of a device that already belongs to pharmacy A.
    BootedApp bootPharmacyA() {
        // Opens the database once only to write the owner into it, then closes it, so that the
        // boot that follows finds a device already in use.
        auto database = await(AppDatabase::open(QString::fromLatin1(kKey)));
        await(database->pool().write([](db::Connection& c) {
            db::DeviceStateStore::set(c, QStringLiteral("pharmacy_id"), kPharmacyA);
        }));
        await(database->close());
        return await(bootDatabase(QString::fromLatin1(kKey)));
    }

    std::unique_ptr<AppRoot> makeRoot(BootedApp booted) {
        // Read after the boot, so the index the root receives is the one on disk at that point. No
        // client is passed to the root.
        auto index = DatabaseIndexStore(folder()).read();
        auto root = std::make_unique<AppRoot>(std::move(booted), std::move(index),
                                              QString::fromLatin1(kKey));
        root->resize(800, 600);
        return root;
    }

    void clickAndSettle(AppRoot& root, const QString& pharmacyId) {
        auto* tile = root.findChild<HoverButton*>(PharmacyPickerScreen::tileName(pharmacyId));
        ASSERT_NE(tile, nullptr) << pharmacyId.toStdString();
        bool settled = false;
        // Connected before the tile is activated, so a switch that settles at once is not missed.
        auto connection = QObject::connect(&root, &AppRoot::switchSettled, [&] { settled = true; });
        tile->activate();
        waitUntil([&] { return settled; });
        // The slot refers to the local `settled`, so it must be gone before this function returns.
        QObject::disconnect(connection);
    }

    // Asks for a switch the way a sign-in does, by setting the shared request rather than touching
    // the root. The signal is again connected first, because setting the value may start the
    // switch at once.
    void requestAndSettle(AppRoot& root, const QString& pharmacyId, const QString& profileId) {
        bool settled = false;
        auto connection = QObject::connect(&root, &AppRoot::switchSettled, [&] { settled = true; });
        accountPharmacyRequest().setValue(AccountPharmacyRequest{pharmacyId, profileId});
        waitUntil([&] { return settled; });
        QObject::disconnect(connection);
    }
};

TEST_F(AppRootTest, OneDatabaseShowsItsContainerWithTheFiveOverrides) {
    auto root = makeRoot(bootPharmacyA());
    const RootState& state = root->state();
    EXPECT_FALSE(state.choosing);
    EXPECT_FALSE(state.switching);
    ASSERT_NE(root->container(), nullptr);
    // The container is keyed by the file name of its database, here the plain name without a
    // pharmacy id.
    EXPECT_EQ(root->containerKey(), QStringLiteral("dispentra.db"));
    ProviderContainer& container = *root->container();
    EXPECT_EQ(container.read(databaseProvider), state.booted.database->sharedPool());
    EXPECT_EQ(container.read(bootDisplayScaleProvider), state.booted.displayScale);
    EXPECT_EQ(container.read(bootHomeSkipProvider), state.booted.homeSkip);
    // Only one pharmacy is known on this device, so the flag is false.
    EXPECT_FALSE(container.read(multiPharmacyDeviceProvider));
    EXPECT_THROW(container.read(supabaseProvider), ProviderError) << "no client was given";
}

TEST_F(AppRootTest, EveryContainerReadsItsPrinterSettingsFromTheStart) {
    BootedApp booted = bootPharmacyA();
    // Written into pharmacy A's own database before the root exists, so the first container can
    // already find them.
    await(booted.database->pool().write([](db::Connection& c) {
        db::DeviceStateStore::set(c, QStringLiteral("printer_kind"), QStringLiteral("network"));
        db::DeviceStateStore::set(c, QStringLiteral("printer_target"), QStringLiteral("10.0.0.7"));
    }));
    auto root = makeRoot(std::move(booted));
    // Nothing has asked for them: the root started them with the container.
    ASSERT_TRUE(root->container()->contains(printerConfigProvider));
    EXPECT_FALSE(root->container()->read(printerConfigProvider).hasValue())
        << "no event has run yet, so the first reading is still on its way";

    // A switch while that reading runs still settles, and the new container
    // reads the other pharmacy's settings at once.
    requestAndSettle(*root, kPharmacyB, QStringLiteral("profile-b"));
    ASSERT_NE(root->container(), nullptr);
    ASSERT_TRUE(root->container()->contains(printerConfigProvider));
    // Looks the container up on every call, because a switch replaces it and a reference kept from
    // before would dangle.
    auto printer = [&] {
        ProviderContainer& container = *root->container();
        waitUntil([&] { return container.read(printerConfigProvider).hasValue(); });
        return container.read(printerConfigProvider).valueOr(PrinterConfig{});
    };
    // Pharmacy B's database was created by the switch and holds no printer settings, so nothing of
    // A's may show here.
    EXPECT_EQ(printer().kind, PrinterKind::none);

    // Back at A the settings return from its file, which shows that they belong to the database
    // and not to the session.
    requestAndSettle(*root, kPharmacyA, QStringLiteral("profile-a"));
    const PrinterConfig a = printer();
    EXPECT_EQ(a.kind, PrinterKind::network);
    EXPECT_EQ(a.target, QStringLiteral("10.0.0.7"));
}

TEST_F(AppRootTest, EveryContainerStartsTheAutomaticSealOfPastDays) {
    auto root = makeRoot(bootPharmacyA());
    // Nothing has asked for it, no hand-over and no switch: the root started
    // it with the container, so a past day handed over before the last exit
    // is sealed at this start.
    EXPECT_TRUE(root->container()->contains(dayAutoCloseProvider));
    // The second container must start it as well, not only the one made at start-up.
    requestAndSettle(*root, kPharmacyB, QStringLiteral("profile-b"));
    ASSERT_NE(root->container(), nullptr);
    EXPECT_TRUE(root->container()->contains(dayAutoCloseProvider));
}

TEST_F(AppRootTest, ASignInElsewhereOpensTheOtherPharmacyInAFreshContainer) {
    auto root = makeRoot(bootPharmacyA());
    // The first read runs the provider, so `before` is the number of that run and a fresh
    // container must give the next one.
    const int before = root->container()->read(runCounterProvider);

    requestAndSettle(*root, kPharmacyB, QStringLiteral("profile-b"));

    // Pharmacy B's id with its dashes removed and its letters in lower case, between the prefix
    // and the extension.
    const QString file = QStringLiteral("dispentra.0190a1b2c3d47e5f8a9bffffffffffff.db");
    EXPECT_FALSE(accountPharmacyRequest().value()) << "the request is consumed";
    EXPECT_TRUE(QFile::exists(QDir(folder()).filePath(file)));
    const RootState& state = root->state();
    EXPECT_FALSE(state.switching);
    EXPECT_FALSE(state.choosing);
    EXPECT_FALSE(state.error);
    ASSERT_NE(root->container(), nullptr);
    EXPECT_EQ(root->containerKey(), file);
    EXPECT_EQ(state.booted.database->fileName(), file);
    // The profile of the request has been stored in the new database, not only used for the
    // switch.
    EXPECT_EQ(deviceState(*state.booted.database, QStringLiteral("profile_id")),
              QStringLiteral("profile-b"));
    // Both pharmacies are in the index now, and the new container knows it.
    EXPECT_EQ(state.index.entries().size(), 2u);
    EXPECT_TRUE(root->container()->read(multiPharmacyDeviceProvider));
    // Nothing of the old container survived: the provider runs again.
    EXPECT_EQ(root->container()->read(runCounterProvider), before + 1);
}

TEST_F(AppRootTest, AFailedSwitchReturnsToThePickerAndTheClosedDatabaseReopens) {
    auto root = makeRoot(bootPharmacyA());
    // An id that cannot name a file fails after the open database was closed.
    requestAndSettle(*root, QStringLiteral("../elsewhere"), QStringLiteral("profile-x"));

    const RootState& failed = root->state();
    EXPECT_FALSE(failed.switching);
    EXPECT_TRUE(failed.choosing);
    // Stops the test here if there is no error, since the lines below dereference it.
    ASSERT_TRUE(failed.error);
    EXPECT_FALSE(failed.error->isEmpty());
    // Neither a container nor an open database is left, so the picker is all the root can show.
    EXPECT_EQ(root->container(), nullptr);
    EXPECT_FALSE(AppDatabase::isOpen());
    auto* shown = root->findChild<TextBlock*>(QStringLiteral("pharmacyPickerErrorText"));
    ASSERT_NE(shown, nullptr);
    // The picker puts its own words first, then a blank line and the bare error.
    EXPECT_TRUE(shown->text().endsWith(QStringLiteral("\n\n") + *failed.error))
        << shown->text().toStdString();

    // Choosing the pharmacy of the closed database opens it again rather than
    // showing a container on a closed pool.
    clickAndSettle(*root, kPharmacyA);
    const RootState& state = root->state();
    EXPECT_FALSE(state.choosing);
    EXPECT_FALSE(state.error);
    ASSERT_TRUE(AppDatabase::isOpen());
    // The state must hold the newly opened instance, not the one closed by the failed switch.
    EXPECT_EQ(AppDatabase::instance(), state.booted.database);
    EXPECT_FALSE(state.booted.database->pool().isClosed());
    ASSERT_NE(root->container(), nullptr);
    auto pool = root->container()->read(databaseProvider);
    EXPECT_EQ(deviceState(*state.booted.database, QStringLiteral("pharmacy_id")), kPharmacyA);
    // The new container has to hand out the pool of the reopened database.
    EXPECT_EQ(pool, state.booted.database->sharedPool());
}

TEST_F(AppRootTest, TwoDatabasesStartAtThePickerAndTheOpenOneIsShownWithoutReopening) {
    {
        // The block destroys the first root before its database is closed below. By then the
        // switch has left two databases on the device, with B's the open one.
        auto root = makeRoot(bootPharmacyA());
        requestAndSettle(*root, kPharmacyB, QStringLiteral("profile-b"));
    }
    await(AppDatabase::instance()->close());
    // The second argument makes the boot open pharmacy A, since the device now holds two.
    auto booted = await(bootDatabase(QString::fromLatin1(kKey), kPharmacyA));
    // Kept before the move, to be compared with the root's database after the choice.
    const auto database = booted.database;
    auto root = makeRoot(std::move(booted));
    // A database is already open, yet with two on the device the root waits for a choice and
    // builds no container.
    EXPECT_TRUE(root->state().choosing);
    EXPECT_EQ(root->container(), nullptr);

    clickAndSettle(*root, kPharmacyA);
    EXPECT_FALSE(root->state().choosing);
    EXPECT_EQ(root->state().booted.database, database) << "the open database is kept";
    ASSERT_NE(root->container(), nullptr);
    EXPECT_TRUE(root->container()->read(multiPharmacyDeviceProvider));
}

}  // namespace
}  // namespace velora
