/*
 * Opens the database and then reads three start-up preferences from its pool, one after another,
 * into a BootedApp. Opening stands outside any `try`, so its failure ends the boot, while each
 * preference has its own `try` and a failure in one does not stop the next from being read.
 */
#include "data/boot/boot_database.h"

#include "core/display/display_preferences.h"
#include "core/display/rail_keys.h"
#include "core/utils/logger.h"
#include "data/preferences/display_scale_repository.h"
#include "data/preferences/home_skip_repository.h"
#include "data/preferences/rail_keys_repository.h"

#include <exception>

namespace velora {

namespace {

const Logger kBootDatabaseLog("boot");

}  // namespace

QCoro::Task<BootedApp> bootDatabase(std::optional<QString> key, std::optional<QString> pharmacyId) {
    // Named locals around every co_await (GCC 12 destroys temporaries of the
    // operand twice).
    auto opening = AppDatabase::open(std::move(key), std::move(pharmacyId));
    BootedApp booted;
    booted.database = co_await std::move(opening);
    const std::shared_ptr<db::ConnectionPool> pool = booted.database->sharedPool();

    try {
        // Both the call and the await sit inside the `try`, so an error thrown while starting the
        // read is handled like one from the read itself.
        auto reading = DisplayScaleRepository::read(pool);
        booted.displayScale = co_await std::move(reading);
    } catch (...) {
        // `std::current_exception` must be taken within the handler, where the exception is still
        // the active one.
        kBootDatabaseLog.warning(QStringLiteral("Display scale unreadable"),
                                 std::current_exception());
        booted.displayScale = kDefaultDisplayScale;
    }

    booted.railKeys = destinations::railItems();
    try {
        auto reading = RailKeysRepository::read(pool, RailKeysRepository::kRailKeys);
        booted.railKeys = co_await std::move(reading);
    } catch (...) {
        kBootDatabaseLog.warning(QStringLiteral("Rail keys unreadable"), std::current_exception());
        // Puts the default rail back, so the root screen has a list to show even when the stored
        // one cannot be read.
        booted.railKeys = destinations::railItems();
    }

    try {
        auto reading = HomeSkipRepository::read(pool);
        booted.homeSkip = co_await std::move(reading);
    } catch (...) {
        kBootDatabaseLog.warning(QStringLiteral("Home preference unreadable"),
                                 std::current_exception());
        booted.homeSkip = false;
    }

    BootedApp result = booted;
    co_return result;
}

}  // namespace velora
