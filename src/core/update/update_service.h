#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

#include <optional>

namespace velora {

// A newer signed release offered to this build.
struct UpdateOffer {
    QString version;
    bool required = false;
    QString downloadUrl;

    bool operator==(const UpdateOffer&) const = default;
};

// The update check at launch. Until releases are published and checked here,
// it answers no offer: with updates not configured it does nothing at all,
// otherwise it has nothing to download from yet.
class UpdateService {
public:
    // Never fails: a failure is logged at info on "update" as
    // "Update check skipped: " + the error, and gives no offer.
    static QCoro::Task<std::optional<UpdateOffer>> checkAtLaunch();
};

}  // namespace velora
