#pragma once

// The update screen's state. Phases and their transitions:
//   offered     -> downloading  (start)
//   downloading -> installing   (a verified file)
//               -> offered      (cancel; no message)
//               -> failed       (any other failure of the download)
//   installing  -> the process ends, or failed (the installer did not start,
//                  or the held file no longer matches: it is dropped)
//   failed      -> downloading  (retry; a held file is not downloaded again)
//   offered, failed -> continuing (later: optional updates only; the done
//                  callback runs once)

#include "app/startup/update_steps.h"
#include "core/providers/state_holder.h"
#include "core/update/release_manifest.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace velora {

enum class UpdatePhase { offered, downloading, installing, failed, continuing };

// What the screen holds besides its offer.
struct UpdateProgress {
    UpdatePhase phase = UpdatePhase::offered;
    std::int64_t received = 0;
    std::optional<QString> error;  // none: the failure has no text

    friend bool operator==(const UpdateProgress&, const UpdateProgress&) = default;
};

// Everything the update screen shows, top to bottom.
struct UpdateView {
    UpdatePhase phase = UpdatePhase::offered;
    bool required = false;
    QString title;
    QString versionLine;
    std::optional<QString> requiredNote;
    // The release's notes trimmed, line breaks kept; none when blank (the
    // heading goes with them).
    std::optional<QString> notes;
    QString dataLine;

    // The part of the phase.
    bool progressShown = false;
    double progressValue = 0;  // 0..1
    QString statusText;        // empty: none
    std::optional<QString> failureText;

    // The buttons: the start (or retry) one, later, cancel.
    std::optional<QString> startLabel;
    bool startIsRetry = false;
    bool laterShown = false;
    bool cancelShown = false;

    friend bool operator==(const UpdateView&, const UpdateView&) = default;
};

namespace update_view {

UpdateView of(const UpdateOffer& offer, const QString& runningVersion,
              const UpdateProgress& progress);

// Mebibytes with exactly one decimal and " م.ب" (52,428,800 bytes: "50.0 م.ب").
QString sizeText(std::int64_t bytes);
// The received share of `total`, held to 0..1; 0 when the total is 0.
double share(std::int64_t received, std::int64_t total);
// The version as people read it: the build-time text up to its "+".
QString shownVersion(const QString& buildVersion);

QString notesHeading();

}  // namespace update_view

// The update screen's state holder: the offer, the phase with the bytes and
// the error, the running download and the verified file it gave. It lives as
// long as the screen: a download's progress is heard only while it does, and
// its end cancels the held download.
class UpdateViewHolder : public StateHolder<UpdateView> {
    Q_OBJECT
public:
    UpdateViewHolder(UpdateOffer offer, QString runningVersion, UpdateSteps steps,
                     std::function<void()> done, QObject* parent = nullptr);
    ~UpdateViewHolder() override;

    // From offered or failed: download (unless a verified file is held), then
    // install.
    void start();
    // While downloading: the running download stops and the screen is back
    // to its offer.
    void cancel();
    // Optional updates, from offered or failed: the held download is
    // cancelled, the screen says the program opens, the done callback runs.
    void later();

    const UpdateProgress& progress() const { return m_progress; }
    const std::optional<QString>& heldFile() const { return m_file; }

private:
    static QCoro::Task<> run(QPointer<UpdateViewHolder> self);
    void set(UpdateProgress progress);

    UpdateOffer m_offer;
    QString m_runningVersion;
    UpdateSteps m_steps;
    std::function<void()> m_done;
    UpdateProgress m_progress;
    std::shared_ptr<UpdateTransfer> m_transfer;
    std::optional<QString> m_file;
    bool m_doneCalled = false;
};

}  // namespace velora
