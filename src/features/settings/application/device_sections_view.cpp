/*
 * Backs three settings cards, each holder building a whole view value from providers in refresh()
 * and publishing it with setState. A setter hands the new value to a repository without waiting;
 * the view follows when a listened provider notifies and refresh() reads again. The about card
 * also keeps a saving mark of its own, so code that changes it must call refresh() itself. Its
 * support log runs as a coroutine that may outlive the holder. The free functions at the end word
 * the scale row and open the users page.
 */
#include "features/settings/application/device_sections_view.h"

#include "core/config/env.h"
#include "core/diagnostics/support_log.h"
#include "core/session/permission_providers.h"
#include "core/session/root_providers.h"
#include "core/sync/sync_providers.h"
#include "core/utils/async.h"
#include "core/utils/log_file.h"
#include "data/boot/boot_providers.h"
#include "data/preferences/display_preference_providers.h"
#include "data/preferences/display_scale_providers.h"
#include "data/purchasing/purchasing_providers.h"
#include "domain/common/bidi_text.h"
#include "domain/staff/permission.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/printing/application/exporting.h"
#include "kit/layout/pos_layout.h"

#include <QPointer>

namespace velora {

TillDisplayViewHolder::TillDisplayViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<TillDisplayView>(TillDisplayView{}, parent), m_container(container) {
    // The reported value is ignored and refresh() reads everything again, which lets one generic
    // callback serve providers of different types.
    auto again = [this](const auto&) { refresh(); };
    container.listen(sellModeProvider, this, again);
    container.listen(showTenderPadProvider, this, again);
    refresh();
}

void TillDisplayViewHolder::refresh() {
    TillDisplayView v;
    v.mode = m_container.read(sellModeProvider).valueOr(SellMode::full);
    v.tenderPad = m_container.read(showTenderPadProvider).valueOr(false);
    setState(v);
}

// The controls show the stored value: a failed save leaves them as they were
// and goes to the log of uncaught errors.
void TillDisplayViewHolder::chooseMode(SellMode mode) {
    if (mode == state().mode)
        return;
    runUnawaited(m_container.read(sellModeRepositoryProvider).save(mode));
}

void TillDisplayViewHolder::setTenderPad(bool show) {
    runUnawaited(m_container.read(tenderPadRepositoryProvider).save(show));
}

SetupViewHolder::SetupViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<SetupView>(SetupView{}, parent), m_container(container) {
    auto again = [this](const auto&) { refresh(); };
    container.listen(hasReceivedDeliveryProvider, this, again);
    container.listen(openingBalanceUnlockedProvider, this, again);
    container.listen(canProvider(Permission::manageSettings), this, again);
    refresh();
}

void SetupViewHolder::refresh() {
    SetupView v;
    // While nothing is known, delivered is true and unlocked false, so the settings right alone
    // then decides whether setUnlocked() goes on.
    v.delivered = m_container.read(hasReceivedDeliveryProvider).valueOr(true);
    v.unlocked = m_container.read(openingBalanceUnlockedProvider).valueOr(false);
    v.editable = m_container.read(canProvider(Permission::manageSettings));
    setState(v);
}

// A device flag: the opening post itself checks the settings right inside
// its transaction.
void SetupViewHolder::setUnlocked(bool allowed) {
    if (!state().delivered || !state().editable)
        return;
    const auto access = m_container.read(openingBalanceAccessRepositoryProvider);
    // The lambda captures nothing: parameters are copied into the coroutine frame, whereas
    // captures would die with the lambda when this method returns. The shared pointer keeps the
    // repository alive until the save ends.
    auto run = [](std::shared_ptr<OpeningBalanceAccessRepository> access,
                  bool allowed) -> QCoro::Task<> { co_await access->save(allowed); };
    runUnawaited(run(access, allowed));
}

const Provider<SupportLogSeams> supportLogSeamsProvider{
    QStringLiteral("supportLogSeamsProvider"), [](Ref&) {
        SupportLogSeams seams;
        seams.save = [](ProviderContainer& c, QString text,
                        QString stem) -> QCoro::Task<ExportResult> {
            return c.read(documentExporterProvider).supportLog(text, stem);
        };
        // The path is asked for anew at each refresh() and each saved log, not kept from the first
        // call.
        seams.logPath = [] { return logfile::logFilePath(); };
        return seams;
    }};

AboutViewHolder::AboutViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<AboutView>(AboutView{}, parent), m_container(container) {
    auto again = [this](const auto&) { refresh(); };
    container.listen(terminalCodeProvider, this, again);
    container.listen(displayScaleProvider, this, again);
    refresh();
}

void AboutViewHolder::refresh() {
    AboutView v;
    v.version = Env::version();
    // The provider's value is itself optional, so a code still unknown and a terminal without one
    // both become none.
    v.terminalCode = m_container.read(terminalCodeProvider).valueOr(std::nullopt);
    v.logPath = m_container.read(supportLogSeamsProvider).logPath();
    v.scale =
        m_container.read(displayScaleProvider).valueOr(m_container.read(bootDisplayScaleProvider));
    v.saving = m_saving;
    setState(std::move(v));
}

void AboutViewHolder::chooseScale(int percent) {
    // Only the steps in kScales are stored: 110 goes on to the repository, 115 returns here
    // without a write.
    if (std::find(std::begin(device_sections::kScales), std::end(device_sections::kScales),
                  percent) == std::end(device_sections::kScales))
        return;
    runUnawaited(m_container.read(displayScaleRepositoryProvider).save(percent));
}

QCoro::Task<std::optional<ExportResult>> AboutViewHolder::saveSupportLog() {
    if (m_saving)
        co_return std::nullopt;
    // Set before the first co_await, so a second press during the wait meets the check above and
    // gets none.
    m_saving = true;
    refresh();
    // The holder may be destroyed during a wait. From here on it is reached through self, and the
    // container through its own reference, which must stay valid until the coroutine ends.
    QPointer<AboutViewHolder> self(this);
    ProviderContainer& c = m_container;
    auto done = [self] {
        if (self) {
            self->m_saving = false;
            self->refresh();
        }
    };
    try {
        const std::optional<QString> code = c.read(terminalCodeProvider).valueOr(std::nullopt);
        // One reading of the clock serves both the text and the file name, so the two agree.
        const QDateTime time = c.read(clockProvider)->now().toLocalTime();
        const SupportLogSeams seams = c.read(supportLogSeamsProvider);
        const SupportFacts facts = co_await SupportLog::readFacts(c.read(databaseProvider));
        const QString text =
            SupportLog::compose(facts, time, SupportLog::readLogs(seams.logPath()), code);
        const ExportResult result = co_await seams.save(c, text, SupportLog::fileName(time, code));
        // The mark is cleared before the signal, so a receiver of exported already sees saving as
        // false. A caller still gets the result if the holder is gone.
        done();
        if (self)
            emit self->exported(result);
        co_return result;
    } catch (...) {
        // Without this a failure would leave m_saving set, and each later call would return none.
        done();
        throw;
    }
}

void AboutViewHolder::startSupportLog() {
    auto run = [](QPointer<AboutViewHolder> self) -> QCoro::Task<> {
        if (self)
            co_await self->saveSupportLog();
    };
    runUnawaited(run(QPointer<AboutViewHolder>(this)));
}

namespace device_sections {

QString formName(qreal width) {
    // The second argument is fixed, so the answer depends on the width alone.
    switch (PosLayout(width, 800).formFactor()) {
        case PosFormFactor::phone:
            return QStringLiteral("تخطيط الهاتف");
        case PosFormFactor::tablet:
            return QStringLiteral("تخطيط مضغوط");
        case PosFormFactor::desktop:
            break;
    }
    return QStringLiteral("تخطيط كامل");
}

QString scaleHint(qreal width) {
    // The width is rounded to a whole number: 1092.8 is shown as 1093, while formName() gets the
    // unrounded value.
    return QStringLiteral("يكبّر كل شيء معاً — مفيد على شاشات الكاشير مقاس 1366\n") +
           QStringLiteral("المساحة المتاحة الآن ") + isolate(QString::number(qRound64(width))) +
           QStringLiteral(" نقطة — ") + formName(width);
}

void openUsers(ProviderContainer& container) {
    container.read(activeDestinationProvider).select(Destination::users);
}

}  // namespace device_sections

}  // namespace velora
