#include "features/sync/application/sync_settings_view.h"

#include "core/providers/async_helpers.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/sync/sync_providers.h"
#include "core/utils/async.h"
#include "core/utils/logger.h"
#include "data/shifts/day_sweep_providers.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "domain/sale/sale_failure.h"
#include "domain/staff/permission.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/shifts/application/day_auto_close.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace velora {

namespace {

Logger& syncSettingsLog() {
    static Logger log(QStringLiteral("sync.settings"));
    return log;
}

}  // namespace

namespace sync_settings_view {

namespace {

SyncRowView syncSettingsConnection(sync::SyncBadge badge) {
    SyncRowView row{QStringLiteral("حالة الاتصال"), {}, sync::syncBadgeText(badge)};
    switch (badge) {
        case sync::SyncBadge::synced:
            row.tone = Tone::ok;
            break;
        case sync::SyncBadge::offline:
            row.tone = Tone::muted;
            break;
        case sync::SyncBadge::syncing:
            row.tone = Tone::accent;
            break;
        case sync::SyncBadge::pending:
        case sync::SyncBadge::blocked:
            row.tone = Tone::warn;
            break;
    }
    return row;
}

QString syncSettingsVerdictText(sync::DivergenceVerdict verdict) {
    switch (verdict) {
        case sync::DivergenceVerdict::match:
            return QStringLiteral("مطابقة");
        case sync::DivergenceVerdict::diverged:
            return QStringLiteral("غير مطابقة");
        case sync::DivergenceVerdict::deferred:
            return QStringLiteral("مؤجّل");
        case sync::DivergenceVerdict::unreachable:
            return QStringLiteral("الخادم غير متاح");
    }
    return {};
}

QString syncSettingsCount(std::int64_t n) {
    return Iqd::format(n);
}

}  // namespace

QString stamp(const QDateTime& at) {
    return at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString outcomeText(const sync::ResyncOutcome& outcome) {
    switch (outcome.status) {
        case sync::ResyncStatus::rebuilt:
            return QStringLiteral("تمت إعادة البناء — ") + syncSettingsCount(outcome.rows) +
                   QStringLiteral(" صفاً");
        case sync::ResyncStatus::refusedPending:
            return QStringLiteral("يجب رفع ") + syncSettingsCount(outcome.pending) +
                   QStringLiteral(" عملية أولاً");
        case sync::ResyncStatus::incomplete:
            return QStringLiteral("لم تكتمل — ستستمر المزامنة تلقائياً");
        case sync::ResyncStatus::refusedUnreachable:
            return QStringLiteral("الخادم غير متاح — لم يُمسّ شيء، أعد المحاولة لاحقاً");
    }
    return {};
}

QString progressText(int pages, qint64 rows) {
    return QStringLiteral("استُلم ") + syncSettingsCount(rows) + QStringLiteral(" صفاً في ") +
           syncSettingsCount(pages) + QStringLiteral(" صفحة…");
}

bool codeMatches(const QString& typed, const std::optional<QString>& code) {
    if (!code || code->trimmed().isEmpty())
        return false;
    return typed.trimmed().compare(code->trimmed(), Qt::CaseInsensitive) == 0;
}

SyncSettingsView of(const SyncSettingsSources& sources, const SyncSettingsInput& input) {
    const sync::SyncState& state = sources.state;
    SyncSettingsView v;

    v.connection = syncSettingsConnection(state.badge());
    v.firstSync = {QStringLiteral("المزامنة الأولى"),
                   QStringLiteral("اكتمال أول تحميل كامل لبيانات الصيدلية على هذا الجهاز"),
                   state.firstPullDone ? QStringLiteral("مكتملة") : QStringLiteral("لم تكتمل بعد"),
                   state.firstPullDone ? Tone::ok : Tone::warn};
    v.lastSync = {
        QStringLiteral("آخر مزامنة"),
        {},
        state.lastServerContactAt ? stamp(*state.lastServerContactAt) : QStringLiteral("—"),
        Tone::muted,
        false,
        true};
    v.syncNowEnabled = !state.pulling;
    v.syncNowLabel =
        state.pulling ? QStringLiteral("جارٍ المزامنة…") : QStringLiteral("مزامنة الآن");

    // The comparison with the backend.
    const auto& report = sources.divergence;
    v.verdict.label = QStringLiteral("مطابقة البيانات مع الخادم");
    if (!report) {
        v.verdict.value = QStringLiteral("لم يتم التحقق بعد");
        v.verdict.tone = Tone::muted;
    } else {
        v.verdict.value = syncSettingsVerdictText(report->verdict);
        const bool diverged = report->verdict == sync::DivergenceVerdict::diverged;
        v.verdict.tone = diverged ? Tone::warn : Tone::ok;
        v.verdict.warning = diverged;
        if ((report->verdict == sync::DivergenceVerdict::deferred ||
             report->verdict == sync::DivergenceVerdict::unreachable) &&
            report->reason)
            v.verdict.hint = *report->reason;
        SyncRowView check{QStringLiteral("آخر تحقق"), {}, stamp(report->checkedAt)};
        check.ltr = true;
        if (report->verdict == sync::DivergenceVerdict::match)
            check.hint = QStringLiteral("قُوبل ") + syncSettingsCount(report->tablesCompared) +
                         QStringLiteral(" جدولاً مع الخادم");
        v.lastCheck = check;
        if (diverged) {
            for (const sync::TableDelta& d : report->deltas) {
                SyncRowView row{d.table, {}, {}, Tone::warn};
                row.value = d.localN == d.serverN
                                ? QStringLiteral("إصدار مختلف")
                                : QStringLiteral("ناقص ") + syncSettingsCount(d.serverN - d.localN);
                v.deltas.append(row);
            }
        }
        v.rebuildShown = diverged;
    }
    v.verifyEnabled = !input.verifying;
    v.verifyLabel = input.verifying ? QStringLiteral("جارٍ التحقق…") : QStringLiteral("تحقّق الآن");
    if (input.verifyFailed && !input.verifying)
        v.verifyError = QStringLiteral("تعذّر التحقق");

    if (v.rebuildShown) {
        v.rebuildLabel = input.rebuilding ? QStringLiteral("جارٍ إعادة البناء…")
                                          : QStringLiteral("إعادة بناء البيانات");
        v.rebuildEnabled = !input.rebuilding && !input.confirming && sources.mayManageSettings;
        if (input.rebuilding && input.progress)
            v.rebuildMessage = progressText(input.progress->first, input.progress->second);
        else if (!input.rebuilding && input.rebuildMessage)
            v.rebuildMessage = input.rebuildMessage;
        if (input.confirming && !input.rebuilding) {
            SyncRebuildConfirmView confirm;
            confirm.prompt = QStringLiteral(
                                 "تُفرَّغ بيانات الصيدلية على هذا الجهاز وتُنزَّل من الخادم من جديد. "
                                 "للتأكيد اكتب رمز هذا الجهاز: ") +
                             isolate(sources.terminalCode.value_or(QStringLiteral("—")),
                                     {.leftToRight = true, .unbroken = true});
            confirm.typed = input.typedCode;
            confirm.confirmEnabled = codeMatches(input.typedCode, sources.terminalCode);
            confirm.error = input.confirmError;
            v.confirm = confirm;
        }
    } else if (input.rebuildMessage && !input.rebuilding) {
        // A completed rebuild removes the divergence and with it the button;
        // its message goes with the button.
    }

    // The queue.
    v.pending = {QStringLiteral("عمليات بانتظار الرفع"),
                 {},
                 syncSettingsCount(state.pendingUploads),
                 state.pendingUploads >= 1 ? Tone::warn : Tone::muted,
                 false,
                 true};
    if (state.pendingUploads >= 1) {
        if (sources.uploadError) {
            v.pending.hint = QStringLiteral("الطابور متوقف — ") + *sources.uploadError;
            v.pending.warning = true;
        } else {
            v.pending.hint = QStringLiteral("تُرفع تلقائياً عند أول اتصال بالخادم");
        }
    }
    v.held = {QStringLiteral("عمليات موقوفة"),
              QStringLiteral("رفضها الخادم نهائياً وتحتاج قراراً — إعادة إرسال أو إلغاء"),
              syncSettingsCount(state.held),
              state.held >= 1 ? Tone::warn : Tone::muted,
              state.held >= 1,
              true};
    v.reviewShown = state.held >= 1;

    v.terminalCode = {QStringLiteral("رمز الجهاز"), {}, {}, Tone::muted};
    if (sources.terminalCode) {
        v.terminalCode.value = *sources.terminalCode;
        v.terminalCode.ltr = true;
        v.terminalCode.tone = Tone::muted;
    } else {
        v.terminalCode.value = QStringLiteral("غير مُهيّأ");
    }
    v.localDatabase = {
        QStringLiteral("قاعدة البيانات المحلية"), {}, QStringLiteral("جاهزة"), Tone::ok};
    v.autoClose = sources.autoClose.value_or(true);

    if (sources.uploadError)
        v.uploadErrorNote = QStringLiteral("آخر خطأ في الرفع — ") + *sources.uploadError;
    if (sources.downloadError)
        v.downloadErrorNote = QStringLiteral("آخر خطأ في التنزيل — ") + *sources.downloadError;
    return v;
}

}  // namespace sync_settings_view

const Provider<SyncSettingsActions> syncSettingsActionsProvider{
    QStringLiteral("syncSettingsActionsProvider"), [](Ref&) {
        SyncSettingsActions actions;
        actions.syncNow = [](ProviderContainer& c) {
            auto pull = c.read(pullSchedulerProvider);
            auto upload = c.read(uploadSchedulerProvider);
            runUnawaited([](std::shared_ptr<sync::PullScheduler> p) -> QCoro::Task<> {
                co_await p->pullNow();
            }(pull));
            runUnawaited([](std::shared_ptr<sync::UploadScheduler> u) -> QCoro::Task<> {
                co_await u->kick();
            }(upload));
        };
        actions.verify = [](ProviderContainer& c) -> QCoro::Task<> {
            auto verifier = c.read(checksumVerifierProvider);
            co_await verifier->verify();
        };
        actions.rebuild =
            [](ProviderContainer& c,
               std::function<void(int, qint64)> progress) -> QCoro::Task<sync::ResyncOutcome> {
            auto service = c.read(resyncServiceProvider);
            QObject context;
            QObject::connect(service.get(), &sync::ResyncService::progress, &context,
                             [progress](int pages, qint64 rows) { progress(pages, rows); });
            co_return co_await service->run();
        };
        actions.designateAutoClose = [](ProviderContainer& c, bool on) -> QCoro::Task<> {
            co_await c.read(dayAutoCloseProvider).designateHere(on);
        };
        return actions;
    }};

SyncSettingsViewHolder::SyncSettingsViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<SyncSettingsView>(SyncSettingsView{}, parent), m_container(container) {
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(syncStateProvider, this, redraw);
    container.listen(terminalCodeProvider, this, redraw);
    container.listen(syncLastErrorProvider, this, redraw);
    container.listen(pullLastErrorProvider, this, redraw);
    container.listen(divergenceProvider, this, redraw);
    container.listen(autoCloseTerminalProvider, this, redraw);
    container.listen(canProvider(Permission::manageSettings), this, redraw);
    refresh();
}

SyncSettingsSources SyncSettingsViewHolder::read() {
    SyncSettingsSources s;
    s.state = m_container.read(syncStateProvider);
    s.terminalCode = currentOrNone(m_container.read(terminalCodeProvider));
    s.uploadError = currentOrNone(m_container.read(syncLastErrorProvider));
    s.downloadError = currentOrNone(m_container.read(pullLastErrorProvider));
    s.divergence = currentOrNone(m_container.read(divergenceProvider));
    s.autoClose = currentOrNone(m_container.read(autoCloseTerminalProvider));
    s.mayManageSettings = m_container.read(canProvider(Permission::manageSettings));
    return s;
}

void SyncSettingsViewHolder::refresh() {
    setState(sync_settings_view::of(read(), m_input));
}

void SyncSettingsViewHolder::syncNow() {
    if (m_container.read(syncStateProvider).pulling)
        return;
    m_container.read(syncSettingsActionsProvider).syncNow(m_container);
}

QCoro::Task<> SyncSettingsViewHolder::verify() {
    if (m_input.verifying)
        co_return;
    QPointer<SyncSettingsViewHolder> self(this);
    m_input.verifying = true;
    m_input.verifyFailed = false;
    refresh();
    bool failed = false;
    try {
        const SyncSettingsActions actions = m_container.read(syncSettingsActionsProvider);
        co_await actions.verify(m_container);
    } catch (const std::exception& e) {
        syncSettingsLog().warning(QStringLiteral("Verify failed: ") + QString::fromUtf8(e.what()));
        failed = true;
    }
    if (!self)
        co_return;
    m_input.verifying = false;
    m_input.verifyFailed = failed;
    refresh();
}

void SyncSettingsViewHolder::askRebuild() {
    if (m_input.rebuilding || !state().rebuildShown)
        return;
    m_input.confirming = true;
    m_input.typedCode.clear();
    m_input.confirmError.reset();
    m_input.rebuildMessage.reset();
    refresh();
}

void SyncSettingsViewHolder::setTypedCode(const QString& text) {
    m_input.typedCode = text;
    m_input.confirmError.reset();
    refresh();
}

void SyncSettingsViewHolder::cancelRebuild() {
    m_input.confirming = false;
    m_input.typedCode.clear();
    m_input.confirmError.reset();
    refresh();
}

QCoro::Task<> SyncSettingsViewHolder::confirmRebuild() {
    if (m_input.rebuilding || !m_input.confirming)
        co_return;
    QPointer<SyncSettingsViewHolder> self(this);
    const auto code = currentOrNone(m_container.read(terminalCodeProvider));
    if (!sync_settings_view::codeMatches(m_input.typedCode, code)) {
        m_input.confirmError = QStringLiteral("الرمز المكتوب لا يطابق رمز هذا الجهاز");
        refresh();
        co_return;
    }
    // The right is asked again here, not only by the section's button: the
    // account may have changed since the section was drawn.
    if (!m_container.read(canProvider(Permission::manageSettings))) {
        m_input.confirmError =
            SaleFailure::notPermitted(permissions::label(Permission::manageSettings)).message();
        refresh();
        co_return;
    }
    m_input.confirming = false;
    m_input.typedCode.clear();
    m_input.confirmError.reset();
    m_input.rebuilding = true;
    m_input.progress.reset();
    m_input.rebuildMessage.reset();
    refresh();
    std::optional<sync::ResyncOutcome> outcome;
    try {
        const SyncSettingsActions actions = m_container.read(syncSettingsActionsProvider);
        // Named, not a temporary of the awaited expression.
        std::function<void(int, qint64)> progress = [self](int pages, qint64 rows) {
            if (!self)
                return;
            self->m_input.progress = std::make_pair(pages, rows);
            self->refresh();
        };
        auto running = actions.rebuild(m_container, std::move(progress));
        outcome = co_await std::move(running);
    } catch (const std::exception& e) {
        syncSettingsLog().warning(QStringLiteral("Rebuild failed: ") + QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    m_input.rebuilding = false;
    m_input.progress.reset();
    if (outcome)
        m_input.rebuildMessage = sync_settings_view::outcomeText(*outcome);
    refresh();
}

void SyncSettingsViewHolder::setAutoClose(bool on) {
    runUnawaited(m_container.read(syncSettingsActionsProvider).designateAutoClose(m_container, on));
}

void SyncSettingsViewHolder::review() {
    m_container.read(activeDestinationProvider).select(Destination::quarantine);
}

}  // namespace velora
