#pragma once

#include "core/sync/late_post.h"
#include "core/sync/quarantine_repository.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace velora::sync {

// The repairs the review page starts on a list of held transactions (a
// group, or one card). The page shows their results; the list re-reads
// itself from the database.

// How far a run over a list has come: `done` of `total` handled so far,
// heard after each member.
using HeldProgress = std::function<void(int done, int total)>;

// Reposts each in turn; how many were requeued. `check` guards each repost
// (empty for the system's own resend).
QCoro::Task<int> retryAll(std::shared_ptr<QuarantineRepository> repository, QStringList rowIds,
                          HeldRightCheck check = {}, HeldProgress progress = {});

struct LatePostRun {
    int done = 0;
    // The first outcome that was neither posted nor already posted.
    std::optional<LatePostOutcome> problem;
    bool operator==(const LatePostRun&) const = default;
};

// Late-posts each in turn. Stops at an outcome that will not change for the
// next one (offline, no session, a refusal of the REST layer); other
// refusals let the rest go on.
QCoro::Task<LatePostRun> latePostAll(std::shared_ptr<QuarantineRepository> repository,
                                     std::shared_ptr<LatePostSink> sink,
                                     std::optional<QString> terminalId, QStringList rowIds,
                                     HeldRightCheck check = {}, HeldProgress progress = {});

// The day-close reopen (the day-close state holder's reopen): true when the
// sealed date was reopened; on a refusal the holder keeps the failure.
using ReopenDay = std::function<QCoro::Task<bool>(QString businessDate, QString reason)>;
// The upload scheduler's flush with a budget in milliseconds.
using FlushUploads = std::function<QCoro::Task<>(int budgetMs)>;

struct ReopenRun {
    bool reopened = false;
    int latePosted = 0;
    int resent = 0;
    // The reopening had not reached the backend after the flush: everything
    // was simply sent again.
    bool stillQueued = false;
    std::optional<LatePostOutcome> problem;
    bool operator==(const ReopenRun&) const = default;
};

// Reopens the day, uploads the reopening (10 s at most), then resends each
// held transaction of that day: late into its session when it was refused
// for it before, else as it was.
QCoro::Task<ReopenRun> reopenAndResend(QString businessDate, QString reason, ReopenDay reopen,
                                       FlushUploads flush,
                                       std::shared_ptr<QuarantineRepository> repository,
                                       std::shared_ptr<LatePostSink> sink,
                                       std::optional<QString> terminalId, QStringList rowIds,
                                       HeldProgress progress = {});

// What the page says of a late post that did not go through.
QString latePostProblemAr(const LatePostOutcome& outcome);

}  // namespace velora::sync
