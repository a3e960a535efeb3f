#pragma once

#include "core/providers/provider.h"
#include "core/providers/stream_provider.h"
#include "core/sync/checksum_verifier.h"
#include "core/sync/outbox_uploader.h"
#include "core/sync/pull_scheduler.h"
#include "core/sync/puller.h"
#include "core/sync/quarantine_reporter.h"
#include "core/sync/quarantine_repository.h"
#include "core/sync/resync_service.h"
#include "core/sync/sync_position_reporter.h"
#include "core/sync/sync_state.h"
#include "core/sync/upload_scheduler.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace velora {

class ProviderContainer;

// The sync engine inside the container of the open database. Every provider
// here lives as long as the container; the schedulers start when first read
// and stop when the container goes.

extern const StreamProvider<std::optional<QString>> terminalIdProvider;
extern const StreamProvider<std::optional<QString>> terminalCodeProvider;
extern const StreamProvider<std::optional<QString>> syncLastErrorProvider;
extern const StreamProvider<std::optional<QString>> pullLastErrorProvider;
// Transactions (not rows) waiting in the outbox.
extern const StreamProvider<std::int64_t> pendingUploadsProvider;
// Open held transactions.
extern const StreamProvider<std::int64_t> quarantinedOpsProvider;
extern const StreamProvider<sync::SyncCursor> syncCursorProvider;
// The transaction the uploader keeps failing on, while there is one.
extern const StreamProvider<std::optional<sync::FailingUpload>> failingUploadProvider;
// The latest event of the pull scheduler; a late reader starts from it.
extern const StreamProvider<sync::PullActivity> pullActivityProvider;

extern const Provider<std::shared_ptr<sync::OutboxUploader>> outboxUploaderProvider;
extern const Provider<std::shared_ptr<sync::UploadScheduler>> uploadSchedulerProvider;
extern const Provider<std::shared_ptr<sync::QuarantineRepository>> quarantineRepositoryProvider;
extern const Provider<std::shared_ptr<sync::QuarantineReporter>> quarantineReporterProvider;
extern const Provider<std::shared_ptr<sync::Puller>> pullerProvider;
extern const Provider<std::shared_ptr<sync::PullScheduler>> pullSchedulerProvider;
extern const Provider<std::shared_ptr<sync::SyncPositionReporter>> syncPositionReporterProvider;
extern const Provider<sync::SyncState> syncStateProvider;
// The held transactions for review (open, then discarded), read again
// whenever sync_failures or day_closures change.
extern const StreamProvider<std::vector<sync::QuarantinedTransaction>> quarantineForReviewProvider;
// The local rebuild over the container's puller.
extern const Provider<std::shared_ptr<sync::ResyncService>> resyncServiceProvider;

// The window-close flush: up to six seconds of uploads from the container's
// scheduler. Never throws; nothing to do without a container.
QCoro::Task<> flushUploadsBeforeExit(ProviderContainer* container);

namespace sync {
// The quarantine reporter's run after each drain and its reconcile after a
// synced pull (both of the container's reporter; reconcile only with a
// session), and the healing of held transactions by the container's
// repository (the row ids it requeued).
QCoro::Task<> runQuarantineReporter(ProviderContainer* container);
QCoro::Task<int> reconcileQuarantine(ProviderContainer* container);
QCoro::Task<std::vector<QString>> autoHealQuarantine(ProviderContainer* container);
}  // namespace sync

}  // namespace velora
