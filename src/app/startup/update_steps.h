#pragma once

#include "core/update/release_manifest.h"
#include "core/update/update_service.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <functional>
#include <memory>

namespace velora {

// One download of the offered installer, as the update screen drives it.
class UpdateTransfer {
public:
    virtual ~UpdateTransfer() = default;
    // The verified installer file. Fails with UpdateFailure (its message is
    // shown as it is), with UpdateTransferCancelled after cancel, or with
    // any other error (its text is shown).
    virtual QCoro::Task<QString> run(UpdateDownload::Progress progress) = 0;
    // Stops the running transfer; harmless when nothing runs.
    virtual void cancel() = 0;
};

// The quiet end of a cancelled transfer: nothing is shown.
struct UpdateTransferCancelled {};

// The two steps behind the update screen: a new download of the offer and the
// start of the verified installer. The program's own are the self-update's
// (`system`); tests give a fake download and the real install with a
// recording launcher.
struct UpdateSteps {
    std::function<std::unique_ptr<UpdateTransfer>(const UpdateOffer&)> download;
    // Checks the file against the release once more, starts it and ends the
    // process; fails when the file no longer matches (UpdateFailure, the file
    // is gone) or the installer cannot start. The function hands back the
    // task of a coroutine that holds its own arguments.
    std::function<QCoro::Task<>(QString file, PlatformRelease release)> install;

    static UpdateSteps system();
};

}  // namespace velora
