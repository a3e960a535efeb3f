/*
 * Opens the local database and returns it in a BootedApp whose other fields keep their defaults.
 */
#include "core/boot/boot_database.h"

namespace velora {

QCoro::Task<BootedApp> bootDatabase(std::optional<QString> key, std::optional<QString> pharmacyId) {
    auto open = AppDatabase::open(std::move(key), std::move(pharmacyId));
    BootedApp booted;
    booted.database = co_await std::move(open);
    co_return booted;
}

}  // namespace velora
