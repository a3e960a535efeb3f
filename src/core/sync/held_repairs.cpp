/*
 * Works through lists of held transaction ids one at a time and sums up what became of them. The
 * coroutines take their arguments by value, so the list and the repository stay alive in the
 * coroutine frame while a step is suspended. Each step is awaited before the next begins, and
 * progress is told after it. reopenAndResend first reopens the day and flushes, then either hands
 * the whole list to retryAll or resends id by id. latePostProblemAr turns a failed outcome into
 * the Arabic sentence to show.
 */
#include "core/sync/held_repairs.h"

namespace velora::sync {

namespace {
bool heldRepairDone(const LatePostOutcome& outcome) {
    return outcome.result == LatePostResult::posted ||
           outcome.result == LatePostResult::alreadyPosted;
}
}  // namespace

QCoro::Task<int> retryAll(std::shared_ptr<QuarantineRepository> repository, QStringList rowIds,
                          HeldRightCheck check, HeldProgress progress) {
    int requeued = 0;
    const int total = static_cast<int>(rowIds.size());
    int handled = 0;
    for (const QString& id : rowIds) {
        auto reposting = repository->repost(id, check);
        // A repost that yields false is left out of the count but does not end the run, so the
        // result can be lower than the length of the list.
        requeued += co_await std::move(reposting) ? 1 : 0;
        if (progress)
            progress(++handled, total);
    }
    co_return requeued;
}

QCoro::Task<LatePostRun> latePostAll(std::shared_ptr<QuarantineRepository> repository,
                                     std::shared_ptr<LatePostSink> sink,
                                     std::optional<QString> terminalId, QStringList rowIds,
                                     HeldRightCheck check, HeldProgress progress) {
    LatePostRun run;
    const int total = static_cast<int>(rowIds.size());
    int handled = 0;
    for (const QString& id : rowIds) {
        auto posting = repository->latePost(id, sink, terminalId, check);
        const LatePostOutcome outcome = co_await std::move(posting);
        if (progress)
            progress(++handled, total);
        // Already posted counts as done, so repeating a run over the same list does not turn
        // earlier successes into problems.
        if (heldRepairDone(outcome)) {
            ++run.done;
            continue;
        }
        // Only the first problem is kept. Outcomes of posted, refused with P0002, alreadyPosted
        // and offline give done = 2 and the P0002 refusal as the problem, and any id after the
        // offline one is not tried.
        if (!run.problem) {
            run.problem = outcome;
        }
        // The prefix test takes in PGRST202 and also PGRST_SHAPE, the code SupabaseLatePostSink
        // gives to an answer that is not an object.
        if (outcome.result == LatePostResult::offline ||
            outcome.result == LatePostResult::noSession ||
            (outcome.code && outcome.code->startsWith(QLatin1String("PGRST")))) {
            break;
        }
    }
    co_return run;
}

QCoro::Task<ReopenRun> reopenAndResend(QString businessDate, QString reason, ReopenDay reopen,
                                       FlushUploads flush,
                                       std::shared_ptr<QuarantineRepository> repository,
                                       std::shared_ptr<LatePostSink> sink,
                                       std::optional<QString> terminalId, QStringList rowIds,
                                       HeldProgress progress) {
    ReopenRun run;
    auto reopening = reopen(businessDate, reason);
    run.reopened = co_await std::move(reopening);
    // Without the reopening nothing is sent and no progress is told; the caller sees reopened as
    // false and every count at zero.
    if (!run.reopened) {
        co_return run;
    }
    // The flush returns no result, so whether the reopening got through is asked of the repository
    // afterwards.
    auto flushing = flush(10000);
    co_await std::move(flushing);
    auto queuedCheck = repository->isQueued();
    run.stillQueued = co_await std::move(queuedCheck);
    if (run.stillQueued) {
        // The backend does not know of the reopening yet: a late post would
        // be refused for the sealed day. Sent again as they are; what the
        // closed session refuses comes back for a late post.
        auto retrying = retryAll(repository, rowIds, {}, progress);
        co_await std::move(retrying);
        // Counts the whole list, not the number that retryAll says it requeued.
        run.resent = static_cast<int>(rowIds.size());
        co_return run;
    }
    const int total = static_cast<int>(rowIds.size());
    int handled = 0;
    for (const QString& id : rowIds) {
        auto resending = repository->resendAfterReopen(id, sink, terminalId);
        const std::optional<LatePostOutcome> outcome = co_await std::move(resending);
        if (progress)
            progress(++handled, total);
        // No outcome means the transaction was sent again as it was; an outcome means a late post
        // was tried. Unlike latePostAll, an offline outcome does not stop this loop.
        if (!outcome) {
            ++run.resent;
        } else if (heldRepairDone(*outcome)) {
            ++run.latePosted;
        } else if (!run.problem) {
            run.problem = outcome;
        }
    }
    co_return run;
}

// Outcomes that speak for themselves are answered in the switch. The rest fall through to the code
// and detail, where the order of the tests decides which sentence wins.
QString latePostProblemAr(const LatePostOutcome& outcome) {
    switch (outcome.result) {
        case LatePostResult::offline:
            return QStringLiteral("لا اتصال بالخادم — أعد الترحيل حين يعود الاتصال.");
        case LatePostResult::noSession:
            return QStringLiteral(
                "هذا الجهاز غير مسجّل الدخول إلى الخادم — سجّل الدخول ثم أعد الترحيل.");
        case LatePostResult::notReported:
            return QStringLiteral(
                "لم يصل خبر هذه العملية إلى الخادم بعد. انتظر حتى تكتمل المزامنة ثم أعد الترحيل.");
        case LatePostResult::notApplicable:
            return QStringLiteral("لم تعد هذه العملية بحاجة إلى ترحيل.");
        case LatePostResult::posted:
        case LatePostResult::alreadyPosted:
        case LatePostResult::refused:
            break;
    }
    const QString code = outcome.code.value_or(QString());
    const QString detail = outcome.detail.value_or(QString());
    // Tested first because the detail may name the function under another code: "fn_sync_push_late
    // returned array, expected an object" comes with PGRST_SHAPE and gets this sentence too.
    if (code == QLatin1String("PGRST202") || detail.contains(QLatin1String("fn_sync_push_late"))) {
        return QStringLiteral("الخادم لم يُحدَّث بعد لهذه الميزة — اتصل بالدعم.");
    }
    if (code == QLatin1String("P0002")) {
        return QStringLiteral("يومها مختوم — أعد فتح اليوم ثم أعد إرسالها من بطاقتها.");
    }
    if (code == QLatin1String("42501")) {
        return QStringLiteral(
            "الحساب المسجّل على هذا الجهاز لا يملك صلاحية «مراجعة الحجر» على الخادم.");
    }
    // The late post's own refusal, and an answer that did not say it was
    // taken: nothing changed on the card, so support must look.
    if (detail.startsWith(QLatin1String("late post:")) || code == QLatin1String("LATE_STATUS")) {
        return QStringLiteral("رفض الخادم الترحيل. أرسل رقم العملية إلى الدعم.");
    }
    return QStringLiteral("رفض الخادم الترحيل لسبب آخر يظهر الآن على بطاقتها.");
}

}  // namespace velora::sync
