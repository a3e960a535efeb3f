#include "core/update/update_service.h"

#include "core/config/env.h"
#include "core/utils/logger.h"

#include <exception>

namespace velora {

namespace {

const Logger kUpdateServiceLog("update");

// The release host is not part of this build: nothing is ever offered.
std::optional<UpdateOffer> fetchOffer() {
    return std::nullopt;
}

}  // namespace

QCoro::Task<std::optional<UpdateOffer>> UpdateService::checkAtLaunch() {
    if (!Env::updatesConfigured()) {
        co_return std::nullopt;
    }
    try {
        std::optional<UpdateOffer> offer = fetchOffer();
        co_return offer;
    } catch (const std::exception& error) {
        kUpdateServiceLog.info(QStringLiteral("Update check skipped: ") +
                               QString::fromUtf8(error.what()));
    } catch (...) {
        kUpdateServiceLog.info(QStringLiteral("Update check skipped: unknown error"));
    }
    co_return std::nullopt;
}

}  // namespace velora
