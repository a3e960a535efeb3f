/*
 * Connects the update screen's two steps to the self-update: a transfer that owns one download,
 * and an install that passes the file and its release on to the update service.
 */
#include "app/startup/update_steps.h"

namespace velora {

namespace {

// The self-update's download; its private cancelled signal becomes the
// screen's.
class UpdateDownloadTransfer final : public UpdateTransfer {
public:
    explicit UpdateDownloadTransfer(const UpdateOffer& offer) : m_download(offer) {}

    QCoro::Task<QString> run(UpdateDownload::Progress progress) override {
        std::exception_ptr failure;
        try {
            auto running = m_download.run(std::move(progress));
            co_return co_await std::move(running);
        } catch (...) {
            failure = std::current_exception();
        }
        // A cancelled download leaves as UpdateTransferCancelled, the type the view holder tests
        // for. Any other failure is rethrown unchanged, so an UpdateFailure still carries its
        // message.
        if (UpdateDownload::wasCancelled(failure)) {
            throw UpdateTransferCancelled{};
        }
        std::rethrow_exception(failure);
    }

    void cancel() override { m_download.cancel(); }

private:
    UpdateDownload m_download;
};

}  // namespace

UpdateSteps UpdateSteps::system() {
    return {
        .download = [](const UpdateOffer& offer) -> std::unique_ptr<UpdateTransfer> {
            return std::make_unique<UpdateDownloadTransfer>(offer);
        },
        .install = [](QString file, PlatformRelease release) -> QCoro::Task<> {
            // Both arguments are moved into the call, and its task is handed back without being
            // awaited here.
            return UpdateService::install(std::move(file), std::move(release));
        },
    };
}

}  // namespace velora
