/*
 * Builds the pack-correction repository from the database, a Supabase call and two coroutines, one
 * flushing uploads and one pulling. Each coroutine reads its scheduler from the container when it
 * is called, not when the repository is built.
 */
#include "data/catalogue/pack_correction_providers.h"

#include "core/providers/provider_container.h"
#include "core/session/root_providers.h"
#include "core/session/session_providers.h"
#include "core/sync/pull_scheduler.h"
#include "core/sync/sync_providers.h"
#include "core/sync/upload_scheduler.h"

#include <stdexcept>

namespace velora {

namespace {

QCoro::Task<> flushOutbox(ProviderContainer* container) {
    const auto scheduler = container->read(uploadSchedulerProvider);
    auto task = scheduler->flush();
    co_await std::move(task);
}

QCoro::Task<> pullAfterCorrection(ProviderContainer* container) {
    const auto scheduler = container->read(pullSchedulerProvider);
    auto task = scheduler->pullNow();
    const sync::PullReport report = co_await std::move(task);
    // A pull that ends in any status but synced becomes an exception, so the awaiting caller
    // cannot mistake it for success. The error text is appended only when the report has one.
    if (report.status != sync::PullStatus::synced) {
        QString text = QStringLiteral("pull ") + sync::pullStatusName(report.status);
        if (report.error)
            text += QStringLiteral(": ") + *report.error;
        throw std::runtime_error(text.toStdString());
    }
}

}  // namespace

const Provider<std::shared_ptr<PackCorrectionRepository>> packCorrectionRepositoryProvider{
    QStringLiteral("packCorrectionRepositoryProvider"), [](Ref& ref) {
        // The callbacks outlive this builder's ref, so they capture a plain pointer to the
        // container, which must still exist whenever they run.
        ProviderContainer* container = &ref.container();
        return std::make_shared<PackCorrectionRepository>(
            ref.watch(databaseProvider),
            PackCorrectionRepository::supabaseRpc(ref.watch(supabaseProvider)),
            [container] { return flushOutbox(container); },
            [container] { return pullAfterCorrection(container); });
    }};

}  // namespace velora
