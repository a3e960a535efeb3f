#pragma once

#include "core/database/app_database.h"
#include "core/display/rail_keys.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <memory>
#include <optional>

namespace velora {

// What start-up hands the root screen: the open database and the per-device
// start-up preferences as they were read at boot.
struct BootedApp {
    std::shared_ptr<AppDatabase> database;
    int displayScale = 100;                         // interface scale in percent
    RailList railKeys = destinations::railItems();  // the navigation rail, in order
    bool homeSkip = false;                          // whether the launcher is skipped at start
};

// Opens the database (AppDatabase::open with the key and the pharmacy; an
// open database is returned as it is) and reads the three start-up
// preferences. A preference that cannot be read falls back to its default
// with a warning on "boot"; a failure to open reaches the caller.
QCoro::Task<BootedApp> bootDatabase(std::optional<QString> key,
                                    std::optional<QString> pharmacyId = std::nullopt);

}  // namespace velora
