/*
 * Turns an offer and its progress into the texts and flags of the update screen, and runs the
 * download and install that move the progress on. After construction each change goes through
 * set(), which stores the progress and rebuilds the whole view from it. start() launches the
 * coroutine run(); cancel() only asks the transfer to stop and leaves the change of phase to
 * run(). The downloaded file is kept between tries, so a retry can go straight to the install.
 */
#include "app/startup/update_view.h"

#include "core/utils/async.h"
#include "core/utils/logger.h"

#include <QPointer>

#include <algorithm>

namespace velora {

namespace update_view {

QString sizeText(std::int64_t bytes) {
    // QString::number ignores the locale, so the digits and the decimal point are the same on each
    // machine.
    return QString::number(static_cast<double>(bytes) / 1'048'576.0, 'f', 1) +
           QStringLiteral(" م.ب");
}

double share(std::int64_t received, std::int64_t total) {
    if (total <= 0) {
        return 0;
    }
    // 30 of 120 gives 0.25; 130 of 120 is held to 1.0, so a download larger than the stated size
    // can't overrun the bar.
    return std::clamp(static_cast<double>(received) / static_cast<double>(total), 0.0, 1.0);
}

QString shownVersion(const QString& buildVersion) {
    const qsizetype plus = buildVersion.indexOf(QLatin1Char('+'));
    // For "2.1.0+45" the plus is at 5 and the first five characters, "2.1.0", remain; a text
    // without a plus is kept whole.
    return plus < 0 ? buildVersion : buildVersion.left(plus);
}

QString notesHeading() {
    return QStringLiteral("ما الجديد");
}

UpdateView of(const UpdateOffer& offer, const QString& runningVersion,
              const UpdateProgress& progress) {
    const PlatformRelease& release = offer.release;
    UpdateView view;
    view.phase = progress.phase;
    view.required = offer.required;
    view.title =
        offer.required ? QStringLiteral("يجب تحديث البرنامج") : QStringLiteral("يتوفر تحديث جديد");
    // Only the running version is cut at its plus; the release's version is shown as it stands.
    view.versionLine = QStringLiteral("الإصدار ") + release.version +
                       QStringLiteral(" · الإصدار الحالي ") + shownVersion(runningVersion);
    if (offer.required) {
        view.requiredNote = QStringLiteral(
            "هذا التحديث إلزامي — لا يمكن متابعة العمل بالإصدار الحالي لأنه لم يعد متوافقاً مع "
            "الخادم.");
    }
    const QString notes = release.notes.trimmed();
    if (!notes.isEmpty()) {
        view.notes = notes;
    }
    view.dataLine = QStringLiteral("المبيعات والبيانات المحفوظة على هذا الجهاز لا تتأثر بالتحديث.");

    // The cases only switch on what their phase needs: the flags, labels and texts they leave
    // alone keep the view's defaults, which are off or empty.
    switch (progress.phase) {
        case UpdatePhase::offered:
            view.startLabel =
                QStringLiteral("تحديث الآن (") + sizeText(release.size) + QStringLiteral(")");
            view.laterShown = !offer.required;
            break;
        case UpdatePhase::downloading:
            view.progressShown = true;
            // The share is taken from the release's stated size, the same number the status text
            // shows, not from a total the transfer reports.
            view.progressValue = share(progress.received, release.size);
            view.statusText = QStringLiteral("جارٍ التنزيل… ") + sizeText(progress.received) +
                              QStringLiteral(" من ") + sizeText(release.size);
            view.cancelShown = true;
            break;
        case UpdatePhase::installing:
            view.statusText =
                QStringLiteral("جارٍ تثبيت التحديث… سيُغلق البرنامج ويُعاد فتحه تلقائياً.");
            break;
        case UpdatePhase::failed:
            view.failureText = progress.error.value_or(QStringLiteral("تعذّر التحديث."));
            view.startLabel = QStringLiteral("إعادة المحاولة");
            view.startIsRetry = true;
            view.laterShown = !offer.required;
            break;
        case UpdatePhase::continuing:
            view.statusText = QStringLiteral("جارٍ فتح البرنامج…");
            break;
    }
    return view;
}

}  // namespace update_view

namespace {

const Logger kUpdateScreenLog("update");

// Needs a non-null error, as do the two checks below, since rethrowing a null one is undefined.
// UpdateFailure is caught first so that its own message is used; an error of an unknown type gives
// an empty text.
QString failureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const UpdateFailure& failure) {
        return failure.message();
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
    }
    return {};
}

bool isUpdateFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const UpdateFailure&) {
        return true;
    } catch (...) {
        return false;
    }
}

bool isCancelled(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const UpdateTransferCancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

UpdateProgress failedWith(const QString& text) {
    // An empty text is stored as no error, which makes the view fall back to its general failure
    // sentence instead of showing a blank note.
    return {.phase = UpdatePhase::failed,
            .received = 0,
            .error = text.isEmpty() ? std::nullopt : std::optional<QString>(text)};
}

}  // namespace

// The base is initialised before the members, so the first view is built from the offer and
// version before they are moved away. The empty progress stands for the offered phase.
UpdateViewHolder::UpdateViewHolder(UpdateOffer offer, QString runningVersion, UpdateSteps steps,
                                   std::function<void()> done, QObject* parent)
    : StateHolder<UpdateView>(update_view::of(offer, runningVersion, {}), parent),
      m_offer(std::move(offer)),
      m_runningVersion(std::move(runningVersion)),
      m_steps(std::move(steps)),
      m_done(std::move(done)) {}

UpdateViewHolder::~UpdateViewHolder() {
    // The running start still holds the download and ends quietly.
    if (m_transfer) {
        m_transfer->cancel();
    }
}

void UpdateViewHolder::set(UpdateProgress progress) {
    m_progress = std::move(progress);
    setState(update_view::of(m_offer, m_runningVersion, m_progress));
}

void UpdateViewHolder::start() {
    if (m_progress.phase != UpdatePhase::offered && m_progress.phase != UpdatePhase::failed) {
        return;
    }
    set({.phase = UpdatePhase::downloading, .received = 0, .error = std::nullopt});
    // The phase is already downloading here, even when a file is held, so a second press is turned
    // away by the check above.
    runUnawaited(run(QPointer<UpdateViewHolder>(this)));
}

void UpdateViewHolder::cancel() {
    if (m_progress.phase == UpdatePhase::downloading && m_transfer) {
        m_transfer->cancel();
    }
}

void UpdateViewHolder::later() {
    if (m_offer.required || m_doneCalled ||
        (m_progress.phase != UpdatePhase::offered && m_progress.phase != UpdatePhase::failed)) {
        return;
    }
    if (m_transfer) {
        m_transfer->cancel();
    }
    // Set before the state change and the callback, so a call to later() made from within either
    // returns at the guard.
    m_doneCalled = true;
    kUpdateScreenLog.info(QStringLiteral("Update put off: ") + m_offer.release.version);
    set({.phase = UpdatePhase::continuing, .received = 0, .error = std::nullopt});
    // An empty callback is skipped, because calling it would throw std::bad_function_call.
    if (m_done) {
        m_done();
    }
}

// Static and given a guarded pointer because the coroutine can outlive the holder: after each
// co_await self may be null and must be tested before use.
QCoro::Task<> UpdateViewHolder::run(QPointer<UpdateViewHolder> self) {
    const PlatformRelease release = self->m_offer.release;
    std::optional<QString> file = self->m_file;
    if (!file) {
        // The transfer is shared with the holder, which may go (and cancel
        // it) while it runs: this run keeps it until it has ended.
        const std::shared_ptr<UpdateTransfer> transfer = self->m_steps.download(self->m_offer);
        self->m_transfer = transfer;
        std::exception_ptr failure;
        try {
            auto downloading = transfer->run([self](std::int64_t received, std::int64_t) {
                // A late report must neither touch a holder that is gone nor write its byte count
                // into another phase.
                if (self && self->m_progress.phase == UpdatePhase::downloading) {
                    UpdateProgress next = self->m_progress;
                    next.received = received;
                    self->set(std::move(next));
                }
            });
            file = co_await std::move(downloading);
        } catch (...) {
            // Kept for later rather than handled here, since the checks on self, the transfer and
            // the phase apply to success and failure alike.
            failure = std::current_exception();
        }
        if (!self) {
            co_return;
        }
        // Released before the phase changes, so the offered and failed states set below hold no
        // finished transfer.
        if (self->m_transfer == transfer) {
            self->m_transfer.reset();
        }
        if (self->m_progress.phase != UpdatePhase::downloading) {
            // Put off meanwhile: the screen has gone on.
            co_return;
        }
        if (failure) {
            if (isCancelled(failure)) {
                self->set({});
            } else {
                self->set(failedWith(failureText(failure)));
            }
            co_return;
        }
        // Stored before the install starts, so that a failed launch leaves the file for the next
        // try.
        self->m_file = file;
    }

    self->set({.phase = UpdatePhase::installing,
               .received = self->m_progress.received,
               .error = std::nullopt});
    std::exception_ptr failure;
    try {
        // file has a value here: it was either held already or just given by the download.
        auto installing = self->m_steps.install(*file, release);
        co_await std::move(installing);
    } catch (...) {
        failure = std::current_exception();
    }
    // On success the phase stays installing, in which start(), cancel() and later() do nothing.
    if (!failure || !self) {
        co_return;
    }
    // A file that no longer matched has been deleted by the check: the next
    // try downloads afresh. One that only would not start is kept.
    if (isUpdateFailure(failure)) {
        self->m_file.reset();
    }
    kUpdateScreenLog.warning(QStringLiteral("Update not installed"), failure);
    self->set(failedWith(failureText(failure)));
}

}  // namespace velora
