/*
 * Runs the repairs of held transactions and redraws their page. HeldReview reads the providers,
 * adds its own input (running flows and flipped details) and hands both to held_review_view::of on
 * every refresh. A repair registers with begin, awaits the repository or a sync helper, then calls
 * end before it reports; m_input.running is the shared state that keeps two repairs off the same
 * transaction. The object may be destroyed during an await, so the flows hold a QPointer and test
 * it before touching members again. The confirmed variants await a dialog's answer first and then
 * start the same flows.
 */
#include "features/sync/application/held_review.h"

#include "core/providers/async_helpers.h"
#include "core/session/permission_providers.h"
#include "core/session/root_providers.h"
#include "core/session/session_providers.h"
#include "core/sync/sync_providers.h"
#include "core/utils/async.h"
#include "core/utils/log_file.h"
#include "core/utils/logger.h"
#include "data/staff/held_review_rights.h"
#include "domain/sale/sale_failure.h"
#include "domain/staff/staff_roles.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/printing/application/exporting.h"
#include "features/shifts/application/eod.h"
#include "features/sync/application/held_support_file.h"

#include <QPointer>

#include <algorithm>

namespace velora {

namespace {

// The logger is built on the first call, so it does not depend on the order in which static
// objects of different files are initialised.
Logger& heldReviewLog() {
    static Logger log(QStringLiteral("quarantine"));
    return log;
}

const QString kHeldPostingVerb = QStringLiteral("جارٍ الترحيل");
const QString kHeldSendingVerb = QStringLiteral("جارٍ الإرسال");

// Each seam that needs the container takes it as an argument instead of capturing it, so the
// struct holds no reference and can be copied into a coroutine or callback.
HeldRepairSeams heldDefaultSeams() {
    HeldRepairSeams seams;
    seams.sink = [](ProviderContainer& c) -> std::shared_ptr<sync::LatePostSink> {
        return std::make_shared<sync::SupabaseLatePostSink>(c.read(supabaseProvider));
    };
    seams.flush = [](ProviderContainer& c, int budgetMs) -> QCoro::Task<> {
        return c.read(uploadSchedulerProvider)->flush(budgetMs);
    };
    seams.reopen = [](ProviderContainer& c, QString day, QString reason) -> QCoro::Task<bool> {
        return c.read(eodProvider).reopen(day, reason);
    };
    // Reads the state that the day close was left in, so it is meaningful only straight after a
    // reopen that did not succeed. In any state other than EodFailed it gives nothing, and
    // reopenAndResend then uses its own text.
    seams.reopenFailure = [](ProviderContainer& c) -> std::optional<QString> {
        if (const auto* failed = std::get_if<EodFailed>(&c.read(eodProvider).state()))
            return failed->failure.message();
        return std::nullopt;
    };
    seams.saveSupportFile = [](ProviderContainer& c, QString text,
                               QString stem) -> QCoro::Task<ExportResult> {
        return c.read(documentExporterProvider).supportLog(text, stem);
    };
    seams.logPath = [] { return logfile::logFilePath(); };
    return seams;
}

}  // namespace

const FutureProvider<int> quarantineAutoHealedProvider{
    QStringLiteral("quarantineAutoHealedProvider"), [](Ref ref) -> QCoro::Task<int> {
        // The value is not used: watching the list makes this count run again whenever the list
        // changes.
        ref.watch(quarantineForReviewProvider);
        auto repository = ref.watch(quarantineRepositoryProvider);
        Clock* clock = ref.watch(clockProvider);
        // 86400 seconds is 24 hours, counted back from now in UTC, so it is a sliding window and
        // not the calendar day.
        const QDateTime since = clock->now().toUTC().addSecs(-86400);
        // Both the call and the await stand inside the try, so a failure in either gives 0, and at
        // 0 the page leaves the healed note out.
        try {
            auto counting = repository->autoHealedSince(since);
            co_return co_await std::move(counting);
        } catch (...) {
            co_return 0;
        }
    }};

const Provider<bool> quarantineMayCancelProvider{
    QStringLiteral("quarantineMayCancelProvider"), [](Ref& ref) {
        // Without the permission the answer is settled here and the profile is not watched at all.
        // The rest needs a loaded profile whose role is owner; a missing profile gives false.
        if (!ref.watch(canProvider(Permission::resolveQuarantine)))
            return false;
        const std::optional<Profile> profile = currentOrNone(ref.watch(currentProfileProvider));
        return profile && profile->role == roles::owner;
    }};

const Provider<HeldRepairSeams> heldRepairSeamsProvider{QStringLiteral("heldRepairSeamsProvider"),
                                                        [](Ref&) { return heldDefaultSeams(); }};

namespace held_review {

// An empty block means that the cancel went through; a set block is the reason it was declined.
// Only the success text names the transaction by its label.
HeldMessage cancelMessage(const std::optional<sync::CancelBlock>& block, const QString& label) {
    if (!block) {
        return {QStringLiteral("أُلغيت ") + label +
                    QStringLiteral(" وأُخرجت من هذا الجهاز. أعد إدخالها إن كانت قد حدثت."),
                false, 420};
    }
    switch (*block) {
        case sync::CancelBlock::notOpen:
            return {QStringLiteral("لم تعد هذه العملية محجوزة."), true, 420};
        case sync::CancelBlock::editsExistingRows:
            return {QStringLiteral("تعدّل هذه العملية سجلات كانت موجودة قبلها، مثل سعر مادة، ولا "
                                   "يملك الجهاز نسختها السابقة ليعيدها. اتصل بالدعم."),
                    true, 420};
        // Both blocks mean that later work rests on what the transaction created, so they share
        // one text.
        case sync::CancelBlock::usedSince:
        case sync::CancelBlock::pendingEdits:
            return {QStringLiteral("استُخدم ما أنشأته هذه العملية بعدها — بيع من دفعتها أو إرجاع "
                                   "منها — فإلغاؤها يترك تلك معلّقة. اتصل بالدعم."),
                    true, 420};
        case sync::CancelBlock::drawerClosed:
            return {QStringLiteral(
                        "جلستها النقدية أُقفلت وحسابها يشملها. رحّلها إلى جلستها بدلاً من إلغائها."),
                    true, 420};
        case sync::CancelBlock::daySealed:
            return {
                QStringLiteral("يومها مختوم وتقرير Z يشملها. أعد فتح اليوم أولاً إن أردت إلغاءها."),
                true, 420};
    }
    // Reached only with a value outside the enumerators; the result is an empty text without a
    // warning.
    return {};
}

// A run can post some and then stop, so both parts may appear. With done 3 and a problem, the bar
// gives the count, then the problem, and is a warning; with done 3 alone it is a plain notice.
// With neither, the text is empty.
HeldMessage latePostMessage(const sync::LatePostRun& run) {
    QStringList parts;
    if (run.done > 0)
        parts.append(QStringLiteral("رُحّلت ") + QString::number(run.done) +
                     QStringLiteral(" عملية."));
    if (run.problem)
        parts.append(sync::latePostProblemAr(*run.problem));
    return {parts.join(QLatin1Char(' ')), run.problem.has_value(), 420};
}

// Call this only when the day was reopened, since the first sentence states that as done. The
// counts appear only above zero.
HeldMessage reopenMessage(const QString& day, const sync::ReopenRun& run) {
    QStringList parts{QStringLiteral("أُعيد فتح يوم ") + day + QLatin1Char('.')};
    if (run.latePosted > 0)
        parts.append(QStringLiteral("رُحّلت ") + QString::number(run.latePosted) +
                     QStringLiteral(" عملية إلى جلساتها."));
    if (run.resent > 0)
        parts.append(QStringLiteral("أُعيد إرسال ") + QString::number(run.resent) +
                     QStringLiteral(" عملية."));
    if (run.stillQueued)
        parts.append(QStringLiteral(
            "لم يصل الفتح إلى الخادم بعد — ما رُفض لإقفال جلسته يعود هنا لترحيله حين يصل."));
    if (run.problem)
        parts.append(sync::latePostProblemAr(*run.problem));
    // A reopening that has not reached the server yet also makes the bar a warning, even when no
    // problem was reported, because transactions may still come back to the page.
    return {parts.join(QLatin1Char(' ')), run.problem.has_value() || run.stillQueued, 420};
}

}  // namespace held_review

HeldReview::HeldReview(ProviderContainer& container, QObject* parent)
    : StateHolder<HeldPageView>(HeldPageView{}, parent), m_container(container) {
    // The parameter is generic because the providers below deliver different types. The value is
    // ignored: refresh reads all the sources again, so one callback serves them all.
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(quarantineForReviewProvider, this, redraw);
    container.listen(quarantinedOpsProvider, this, redraw);
    container.listen(canProvider(Permission::resolveQuarantine), this, redraw);
    container.listen(quarantineMayCancelProvider, this, redraw);
    container.listen(quarantineAutoHealedProvider, this, redraw);
    // Replaces the empty view given to the base class, so the page has content before any provider
    // changes.
    refresh();
}

// Takes one snapshot of all the sources. Whatever has not loaded yet reads as an empty list or 0,
// so the page can be drawn at once and is redrawn when the listeners fire.
HeldPageSources HeldReview::read() const {
    HeldPageSources s;
    s.list = currentOrNone(m_container.read(quarantineForReviewProvider))
                 .value_or(std::vector<sync::QuarantinedTransaction>{});
    s.openCount = m_container.read(quarantinedOpsProvider).valueOr(0);
    s.canReview = m_container.read(canProvider(Permission::resolveQuarantine));
    s.mayCancel = m_container.read(quarantineMayCancelProvider);
    s.healed = m_container.read(quarantineAutoHealedProvider).valueOr(0);
    s.utcOffsetSeconds = m_container.read(clockProvider)->utcOffsetSeconds();
    return s;
}

// The view is rebuilt whole from the sources and m_input. Any change to m_input must be followed
// by this call or the page keeps showing the old state.
void HeldReview::refresh() {
    setState(held_review_view::of(read(), m_input));
}

// Searches the review list as loaded now, open and resolved alike, and returns a copy that stays
// usable after the list changes. Nothing is returned while the list is not loaded or when the id
// is not on it.
std::optional<sync::QuarantinedTransaction> HeldReview::find(const QString& id) const {
    const auto list = currentOrNone(m_container.read(quarantineForReviewProvider));
    if (!list)
        return std::nullopt;
    for (const auto& t : *list) {
        if (t.id == id)
            return t;
    }
    return std::nullopt;
}

void HeldReview::toggleDetails(const QString& id) {
    // The set holds the cards flipped away from their starting state, not the open ones. erase
    // returns 0 when the id was absent, and only then is it inserted, so two presses restore the
    // start.
    if (!m_input.flippedDetails.erase(id))
        m_input.flippedDetails.insert(id);
    refresh();
}

// Compares the button key and also the members. While a group run works on A and B, a card button
// for B is busy although its key differs.
bool HeldReview::busy(const QString& key, const QStringList& ids) const {
    for (const HeldRun& run : m_input.running) {
        if (run.key == key)
            return true;
        for (const QString& id : ids) {
            if (run.ids.contains(id))
                return true;
        }
    }
    return false;
}

// Claims the key and the ids for one flow. There is no await between the test and the push, so a
// second press handled later on the same thread finds the entry. A caller that gets true must call
// end with the same key, or these transactions stay locked on the page.
bool HeldReview::begin(const QString& key, const QStringList& ids, const QString& verb) {
    if (busy(key, ids))
        return false;
    m_input.running.push_back(HeldRun{key, ids, verb, 0, static_cast<int>(ids.size())});
    refresh();
    return true;
}

// begin refuses a key that is already running, so this removes one entry at most.
void HeldReview::end(const QString& key) {
    auto& runs = m_input.running;
    runs.erase(std::remove_if(runs.begin(), runs.end(),
                              [&](const HeldRun& run) { return run.key == key; }),
               runs.end());
    refresh();
}

// The total comes from the repair itself and replaces the number of ids that begin set. A key that
// has ended changes nothing, though the view is still rebuilt.
void HeldReview::progress(const QString& key, int done, int total) {
    for (HeldRun& run : m_input.running) {
        if (run.key == key) {
            run.done = done;
            run.total = total;
        }
    }
    refresh();
}

// Only builds the check; the repair that receives it runs it. Without a profile the id is empty,
// which counts as nobody at the till.
sync::HeldRightCheck HeldReview::check(bool ownerOnly) const {
    const std::optional<Profile> profile = currentOrNone(m_container.read(currentProfileProvider));
    return held_review_rights::check(profile ? profile->id : QString(), ownerOnly);
}

// Rethrows the stored exception to sort it by type. A SaleFailure is an expected refusal that
// brings its own text for the person; anything else is logged as severe and shown as a general
// request to try again. Call it after end, so the buttons are free again when the message appears.
void HeldReview::refused(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SaleFailure& failure) {
        heldReviewLog().warning(QStringLiteral("Held repair refused: ") + failure.code());
        emit message(HeldMessage{failure.message(), true, 420});
    } catch (...) {
        heldReviewLog().severe(QStringLiteral("Held repair failed"), std::current_exception());
        emit message(HeldMessage{QStringLiteral("تعذّر إتمام العملية. أعد المحاولة."), true, 420});
    }
}

// Success has no message of its own; the redrawn page shows the outcome. An empty list returns
// before begin, so no run of zero members is shown.
QCoro::Task<> HeldReview::retry(QString key, QStringList ids) {
    if (ids.isEmpty() || !begin(key, ids, kHeldSendingVerb))
        co_return;
    // The page may close while the repair is suspended. The pointer then turns null, and both the
    // progress callback and the code after the await stop without touching this object.
    QPointer<HeldReview> self(this);
    auto repository = m_container.read(quarantineRepositoryProvider);
    std::exception_ptr error;
    try {
        auto retrying = sync::retryAll(repository, ids, check(false), [self, key](int d, int t) {
            if (self)
                self->progress(key, d, t);
        });
        co_await std::move(retrying);
    } catch (...) {
        // The exception is only stored here, because reporting it needs this object and whether it
        // still exists is tested afterwards.
        error = std::current_exception();
    }
    if (!self)
        co_return;
    end(key);
    if (error)
        refused(error);
}

// Posts closed-session transactions through the sink of the seams. The terminal id may be missing
// and is passed on as it is. Unlike retry, a finished run ends with a message, which also carries
// a problem that stopped it without an exception.
QCoro::Task<> HeldReview::latePost(QString key, QStringList ids) {
    if (ids.isEmpty() || !begin(key, ids, kHeldPostingVerb))
        co_return;
    QPointer<HeldReview> self(this);
    auto repository = m_container.read(quarantineRepositoryProvider);
    const HeldRepairSeams seams = m_container.read(heldRepairSeamsProvider);
    auto sink = seams.sink(m_container);
    const std::optional<QString> terminalId = currentOrNone(m_container.read(terminalIdProvider));
    std::exception_ptr error;
    sync::LatePostRun run;
    try {
        auto posting = sync::latePostAll(repository, sink, terminalId, ids, check(false),
                                         [self, key](int d, int t) {
                                             if (self)
                                                 self->progress(key, d, t);
                                         });
        run = co_await std::move(posting);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    end(key);
    if (error)
        refused(error);
    else
        emit message(held_review::latePostMessage(run));
}

// Holds the key and the ids from before the rights check until the last resend, so a second press
// during the check is refused as well. It has three endings: an exception, a day that did not
// reopen, and a finished run.
QCoro::Task<> HeldReview::reopenAndResend(QString key, QString day, QString reason,
                                          QStringList ids) {
    if (!begin(key, ids, kHeldSendingVerb))
        co_return;
    QPointer<HeldReview> self(this);
    auto repository = m_container.read(quarantineRepositoryProvider);
    const HeldRepairSeams seams = m_container.read(heldRepairSeamsProvider);
    // The person asks for it: the right is checked once before the day is
    // reopened; the resends that follow are the system's.
    std::exception_ptr error;
    try {
        const std::optional<Profile> profile =
            currentOrNone(m_container.read(currentProfileProvider));
        // This await comes before the day is touched, so a person without the right causes no
        // reopening and no resend. The resend below is given no check of its own.
        auto checking = held_review_rights::require(m_container.read(databaseProvider),
                                                    profile ? profile->id : QString());
        co_await std::move(checking);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error) {
        // Every way out after begin where the object lives must pass through end; this early one
        // would otherwise leave the whole group disabled.
        end(key);
        refused(error);
        co_return;
    }
    // The callbacks capture the container and a copy of the seams rather than this object, so they
    // still work when the page closes halfway. The container must outlive the run.
    ProviderContainer* container = &m_container;
    sync::ReopenDay reopen = [seams, container](QString d, QString r) {
        return seams.reopen(*container, d, r);
    };
    sync::FlushUploads flush = [seams, container](int budgetMs) {
        return seams.flush(*container, budgetMs);
    };
    auto sink = seams.sink(m_container);
    const std::optional<QString> terminalId = currentOrNone(m_container.read(terminalIdProvider));
    sync::ReopenRun run;
    try {
        auto resending = sync::reopenAndResend(day, reason, reopen, flush, repository, sink,
                                               terminalId, ids, [self, key](int d, int t) {
                                                   if (self)
                                                       self->progress(key, d, t);
                                               });
        run = co_await std::move(resending);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    end(key);
    if (error) {
        // Not reopening is an ordinary result and not an exception, so the reason is fetched from
        // the day close's state.
        refused(error);
    } else if (!run.reopened) {
        emit message(HeldMessage{
            seams.reopenFailure(m_container).value_or(QStringLiteral("تعذّرت إعادة الفتح")), true,
            360});
    } else {
        emit message(held_review::reopenMessage(day, run));
    }
}

// The run's key is not the key of the card's own button, which starts with "card:". The card's
// review buttons are therefore matched by member id: they turn disabled but show no progress text.
QCoro::Task<> HeldReview::discard(QString id) {
    const QString key = QStringLiteral("discard:") + id;
    if (!begin(key, {id}, kHeldSendingVerb))
        co_return;
    QPointer<HeldReview> self(this);
    auto repository = m_container.read(quarantineRepositoryProvider);
    std::exception_ptr error;
    try {
        auto discarding = repository->discard(id, check(false));
        co_await std::move(discarding);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    end(key);
    if (error)
        refused(error);
}

QCoro::Task<> HeldReview::cancel(QString id) {
    const QString key = QStringLiteral("cancel:") + id;
    if (!begin(key, {id}, kHeldSendingVerb))
        co_return;
    QPointer<HeldReview> self(this);
    // The label is taken before the cancel, because a cancelled transaction may be gone from the
    // list by the time the message is written.
    const std::optional<sync::QuarantinedTransaction> txn = find(id);
    const QString label = txn ? held_review_view::label(*txn) : QStringLiteral("العملية");
    auto repository = m_container.read(quarantineRepositoryProvider);
    std::exception_ptr error;
    std::optional<sync::CancelBlock> block;
    try {
        // Passing true asks for the owner role on top of the permission. A cancel that is declined
        // comes back as a block; only a refusal or failure arrives as an exception.
        auto cancelling = repository->cancelAndUndo(id, check(true));
        block = co_await std::move(cancelling);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    end(key);
    if (error)
        refused(error);
    else
        emit message(held_review::cancelMessage(block, label));
}

// Changes no transaction, so it skips begin and can run beside a repair. An id that is no longer
// listed ends it silently.
QCoro::Task<> HeldReview::sendToSupport(QString id) {
    const std::optional<sync::QuarantinedTransaction> found = find(id);
    if (!found)
        co_return;
    const sync::QuarantinedTransaction txn = *found;
    QPointer<HeldReview> self(this);
    const HeldRepairSeams seams = m_container.read(heldRepairSeamsProvider);
    auto reading = SupportLog::readFacts(m_container.read(databaseProvider));
    SupportFacts general = co_await std::move(reading);
    if (!self)
        co_return;
    // The transaction's own facts go first and the general facts of the device follow.
    SupportFacts facts = held_support_file::factsOf(txn);
    facts.insert(facts.end(), general.begin(), general.end());
    const QDateTime now = m_container.read(clockProvider)->now();
    const std::optional<QString> code = currentOrNone(m_container.read(terminalCodeProvider));
    // The filter runs over the composed text, logs included, so it must stay the last step before
    // saving. The same time and terminal code go into the text and the file name, which keeps the
    // two in agreement.
    const QString text = held_support_file::withoutSecrets(
        SupportLog::compose(facts, now, SupportLog::readLogs(seams.logPath()), code));
    auto saving = seams.saveSupportFile(m_container, text, SupportLog::fileName(now, code));
    const ExportResult result = co_await std::move(saving);
    if (self)
        emit exported(result);
}

// Handles only the actions that open another page. The others are ignored here, as they need ids,
// a reason or a confirmation that an action alone does not carry.
void HeldReview::go(HeldAction action) {
    ActiveDestination& destination = m_container.read(activeDestinationProvider);
    switch (action) {
        case HeldAction::permissions:
            destination.select(Destination::permissions);
            break;
        case HeldAction::settings:
            destination.select(Destination::settings);
            break;
        case HeldAction::sessions:
            destination.select(Destination::sessions);
            break;
        default:
            break;
    }
}

namespace {

// Runs `act` on the review once `asking` answers yes (and the review lives).
void heldReviewOnceConfirmed(HeldReview* review, QCoro::Task<std::optional<bool>> asking,
                             std::function<QCoro::Task<>(HeldReview&)> act) {
    // The lambda captures nothing and takes everything by value, because the lambda object is gone
    // when this function returns while the coroutine goes on. Parameters are kept in the
    // coroutine's own frame; captures would not be.
    auto run = [](QPointer<HeldReview> self, QCoro::Task<std::optional<bool>> asking,
                  std::function<QCoro::Task<>(HeldReview&)> act) -> QCoro::Task<> {
        const std::optional<bool> confirmed = co_await std::move(asking);
        // A dialog closed without an answer gives an empty optional, which stops here just as a no
        // does.
        if (confirmed != true || !self)
            co_return;
        auto acting = act(*self);
        co_await std::move(acting);
    };
    runUnawaited(run(review, std::move(asking), std::move(act)));
}

}  // namespace

void HeldReview::latePostOnceConfirmed(QString key, QStringList ids,
                                       QCoro::Task<std::optional<bool>> asking) {
    heldReviewOnceConfirmed(this, std::move(asking),
                            [key, ids](HeldReview& review) { return review.latePost(key, ids); });
}

void HeldReview::discardOnceConfirmed(QString id, QCoro::Task<std::optional<bool>> asking) {
    heldReviewOnceConfirmed(this, std::move(asking),
                            [id](HeldReview& review) { return review.discard(id); });
}

void HeldReview::cancelOnceConfirmed(QString id, QCoro::Task<std::optional<bool>> asking) {
    heldReviewOnceConfirmed(this, std::move(asking),
                            [id](HeldReview& review) { return review.cancel(id); });
}

// Differs from the other confirmed flows in that the answer is the reason itself. Only a missing
// reason stops it; an empty string counts as given.
void HeldReview::reopenAndResendOnceGiven(QString key, QString day, QStringList ids,
                                          QCoro::Task<std::optional<QString>> reasoning) {
    auto run = [](QPointer<HeldReview> self, QString key, QString day, QStringList ids,
                  QCoro::Task<std::optional<QString>> reasoning) -> QCoro::Task<> {
        const std::optional<QString> reason = co_await std::move(reasoning);
        if (!reason || !self)
            co_return;
        auto resending = self->reopenAndResend(key, day, *reason, ids);
        co_await std::move(resending);
    };
    runUnawaited(run(this, std::move(key), std::move(day), std::move(ids), std::move(reasoning)));
}

}  // namespace velora
