#include "app/root/app_root.h"
#include "data/boot/boot_providers.h"
#include "data/preferences/device_state_repository.h"

#include "app/root/pharmacy_app.h"
#include "app/root/shut_down.h"
#include "app/root/startup_messages.h"
#include "core/backend/backend_client.h"
#include "core/config/app_support.h"
#include "core/providers/account_pharmacy_request.h"
#include "core/providers/provider_container.h"
#include "core/session/app_session_providers.h"
#include "core/session/last_sync_stamp.h"
#include "core/session/root_providers.h"
#include "core/session/session_providers.h"
#include "core/sync/session_sync_overrides.h"
#include "core/sync/sync_providers.h"
#include "core/utils/async.h"
#include "core/utils/logger.h"
#include "core/window/window_channel.h"
#include "features/pharmacies/presentation/pharmacy_picker_screen.h"
#include "features/printing/application/printer_providers.h"
#include "features/shifts/application/day_auto_close.h"
#include "kit/theme/app_text.h"
#include "kit/theme/tokens.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include <utility>

namespace velora {

namespace {

const Logger kLog("boot");

// The database is still the process's open one and its pool still works. A
// switch that failed after closing it leaves it closed behind the picker.
bool stillOpen(const std::shared_ptr<AppDatabase>& database) {
    return database && AppDatabase::isOpen() && AppDatabase::instance() == database &&
           !database->pool().isClosed();
}

}  // namespace

AppRoot::AppRoot(BootedApp booted, DatabaseIndex index, std::optional<QString> key,
                 backend::BackendClient* client, QWidget* parent)
    : QWidget(parent), m_key(std::move(key)), m_client(client) {
    setWindowTitle(PharmacyApp::title());
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_state.booted = std::move(booted);
    m_state.choosing = index.entries().size() >= 2;
    m_state.index = std::move(index);
    // Queued: the follower that asks lives in the container this may replace,
    // so it must be out of its own call before the switch begins.
    connect(&accountPharmacyRequest(), &StateHolderBase::changed, this,
            &AppRoot::onSignedInElsewhere, Qt::QueuedConnection);
    render();
}

AppRoot::~AppRoot() {
    // Widgets listening to the container go before the container.
    delete m_content;
    m_container.reset();
}

void AppRoot::closeEvent(QCloseEvent* event) {
    WindowChannel& channel = WindowChannel::instance();
    if (!m_closeAllowed && channel.hasHandler()) {
        // The window host's side of the channel: the program decides, then
        // answers "allowClose" (and does its own flush) or "cancelClose".
        event->ignore();
        if (!m_hostListening) {
            m_hostListening = true;
            connect(&channel, &WindowChannel::hostCalled, this, [this](const QString& method) {
                if (method == QLatin1String("allowClose")) {
                    m_closeAllowed = true;
                    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
                }
            });
        }
        runUnawaited(channel.deliver(QStringLiteral("requestClose")));
        return;
    }
    if (m_closeAllowed || m_flushed || !shutdown::hasFlush()) {
        event->accept();
        return;
    }
    event->ignore();
    if (!m_flushing) {
        m_flushing = true;
        runUnawaited(flushThenClose());
    }
}

QCoro::Task<> AppRoot::flushThenClose() {
    QPointer<AppRoot> self(this);
    auto flush = shutdown::runFlush();
    co_await std::move(flush);
    if (self) {
        self->m_flushed = true;
        self->close();
    }
}

void AppRoot::setState(RootState state) {
    m_state = std::move(state);
    render();
    emit stateChanged();
}

void AppRoot::showContent(QWidget* widget) {
    if (m_content) {
        layout()->removeWidget(m_content);
        delete m_content;
    }
    m_content = widget;
    if (widget) {
        layout()->addWidget(widget);
        widget->show();
    }
}

void AppRoot::render() {
    if (m_state.switching || m_state.choosing) {
        showContent(nullptr);
        m_container.reset();
        m_containerKey.clear();
        showContent(m_state.switching ? buildSwitching() : buildPicker());
        return;
    }
    const auto& database = m_state.booted.database;
    const QString key = database ? database->fileName() : QString();
    if (m_container && key == m_containerKey) {
        return;
    }
    showContent(nullptr);
    m_container.reset();
    if (!database) {
        return;
    }

    std::vector<ProviderOverride> overrides{
        databaseProvider.overrideWithValue(database->sharedPool()),
        bootDisplayScaleProvider.overrideWithValue(m_state.booted.displayScale),
        bootRailKeysProvider.overrideWithValue(m_state.booted.railKeys),
        bootHomeSkipProvider.overrideWithValue(m_state.booted.homeSkip),
        multiPharmacyDeviceProvider.overrideWithValue(m_state.index.entries().size() >= 2),
    };
    if (m_client) {
        overrides.push_back(supabaseProvider.overrideWithValue(m_client.data()));
        // The session waits for the sync engine's real pulls and state.
        for (ProviderOverride& sync : sessionSyncOverrides()) {
            overrides.push_back(std::move(sync));
        }
    } else {
        // No backend at all: the session sees nobody signed in.
        overrides.push_back(
            cloudIdentityProvider.overrideWithValue(std::shared_ptr<CloudIdentity>()));
    }
    m_container = std::make_unique<ProviderContainer>(std::move(overrides));
    m_containerKey = key;
    // The printer settings are read from the start, so the first receipt of a
    // session already finds them. A switch that comes before the first reading
    // ends only the reading: the read on the old pool finishes before the pool
    // closes, and its result goes nowhere.
    m_container->read(printerConfigProvider);
    if (m_client) {
        // Closing the window first gives queued uploads their six seconds.
        QPointer<AppRoot> self(this);
        shutdown::setFlush(
            [self] { return flushUploadsBeforeExit(self ? self->container() : nullptr); });
    }
    if (m_client) {
        // The schedulers run from the start, so a relaunched device pushes
        // and pulls even when no screen reads the sync state.
        m_container->read(uploadSchedulerProvider);
        m_container->read(pullSchedulerProvider);
    }
    // The automatic seal of past days runs from the start too: a day whose
    // drawers were all handed over before the program closed is sealed at
    // the next start (and at each business-day boundary, which moves the
    // settlement context it follows), without waiting for a hand-over.
    m_container->read(dayAutoCloseProvider);
    auto* app = new PharmacyApp(*m_container);
    showContent(app);
    // The index keeps when this pharmacy last synced, for the picker.
    const std::shared_ptr<db::ConnectionPool> pool = database->sharedPool();
    const QString fileName = database->fileName();
    m_container->listen(syncCursorProvider, app,
                        [pool, fileName](const AsyncValue<sync::SyncCursor>& cursor) {
                            const sync::SyncCursor* value = cursor.valueOrNull();
                            if (value && value->pulledAt) {
                                runUnawaited(recordLastSync(pool, fileName, *value->pulledAt));
                            }
                        },
                        {.fireImmediately = true});
}

QCoro::Task<> AppRoot::recordLastSync(std::shared_ptr<db::ConnectionPool> pool, QString fileName,
                                      QDateTime pulledAt) {
    try {
        const DeviceStateRepository deviceState(pool, Clock::system());
        auto read = deviceState.tenant();
        const auto tenant = co_await std::move(read);
        if (!tenant.first) {
            co_return;
        }
        const DatabaseIndexStore store(appsupport::folder());
        const auto entry = store.read().forPharmacy(*tenant.first);
        if (!entry || lastSyncDue(entry->lastSyncAt(), pulledAt)) {
            stampLastSync(store, fileName, *tenant.first, tenant.second, pulledAt);
        }
    } catch (...) {
        kLog.warning(QStringLiteral("Could not record the last sync of ") + fileName +
                     QStringLiteral(": ") + startup::errorText(std::current_exception()));
    }
}

QWidget* AppRoot::buildPicker() {
    const std::optional<QString> openId =
        stillOpen(m_state.booted.database) ? m_state.booted.database->pharmacyId() : std::nullopt;
    QPointer<AppRoot> self(this);
    return new PharmacyPickerScreen(m_state.index.entries(), openId, m_state.error,
                                    [self](const QString& id) {
                                        if (self && !self->m_state.switching) {
                                            runUnawaited(self->_switchTo(id, std::nullopt));
                                        }
                                    });
}

QWidget* AppRoot::buildSwitching() {
    return new PharmacySwitchingScreen;
}

void AppRoot::onSignedInElsewhere() {
    const std::optional<AccountPharmacyRequest> request = accountPharmacyRequest().value();
    if (!request) {
        return;
    }
    accountPharmacyRequest().setValue(std::nullopt);
    if (m_state.switching) {
        kLog.info(QStringLiteral("Dropped ") + request->toString() +
                  QStringLiteral(": a switch is running"));
        return;
    }
    runUnawaited(_switchTo(request->pharmacyId, request->profileId));
}

QCoro::Task<> AppRoot::_switchTo(QString pharmacyId, std::optional<QString> signedInAs) {
    QPointer<AppRoot> self(this);
    const std::shared_ptr<AppDatabase> open = m_state.booted.database;
    const bool openStill = stillOpen(open);
    // Only a database that is still open may be shown again as it is; one
    // closed by a failed switch is opened afresh below.
    if (openStill && open->pharmacyId() == pharmacyId) {
        RootState next = m_state;
        next.choosing = false;
        next.error.reset();
        setState(std::move(next));
        emit switchSettled();
        co_return;
    }
    {
        RootState next = m_state;
        next.switching = true;
        next.error.reset();
        next.choosing = false;
        setState(std::move(next));
    }
    const std::optional<QString> key = m_key;
    try {
        const DatabaseIndexStore store(appsupport::folder());
        if (openStill) {
            auto record = _recordTenant(store, open);
            co_await std::move(record);
            auto closing = open->close();
            co_await std::move(closing);
        }
        auto boot = bootDatabase(key, pharmacyId);
        BootedApp booted = co_await std::move(boot);
        if (signedInAs) {
            store.assign(booted.database->fileName(), pharmacyId);
            const DeviceStateRepository deviceState(booted.database->sharedPool(), Clock::system());
            auto write = deviceState.set(QStringLiteral("profile_id"), *signedInAs);
            co_await std::move(write);
        } else {
            const DeviceStateRepository deviceState(booted.database->sharedPool(), Clock::system());
            auto write = deviceState.remove(QStringLiteral("profile_id"));
            co_await std::move(write);
        }
        DatabaseIndex index = store.read();
        if (self) {
            RootState next = self->m_state;
            next.booted = std::move(booted);
            next.index = std::move(index);
            next.switching = false;
            self->setState(std::move(next));
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        kLog.severe(
            QStringLiteral("Switching to pharmacy ") + pharmacyId + QStringLiteral(" failed"),
            error);
        if (self) {
            RootState next = self->m_state;
            next.switching = false;
            next.choosing = true;
            next.error = startup::errorText(error);
            self->setState(std::move(next));
        }
    }
    if (self) {
        emit self->switchSettled();
    }
}

QCoro::Task<> AppRoot::_recordTenant(DatabaseIndexStore store,
                                     std::shared_ptr<AppDatabase> database) {
    const QString fileName = database->fileName();
    try {
        const DeviceStateRepository deviceState(database->sharedPool(), Clock::system());
        auto read = deviceState.tenant();
        const auto tenant = co_await std::move(read);
        if (tenant.first) {
            store.assign(fileName, *tenant.first, tenant.second);
            auto readPulled = lastPulledAt(database->sharedPool());
            if (const std::optional<QDateTime> at = co_await std::move(readPulled)) {
                stampLastSync(store, fileName, *tenant.first, tenant.second, *at);
            }
        }
    } catch (...) {
        kLog.warning(QStringLiteral("Could not record ") + fileName +
                     QStringLiteral(" before closing: ") +
                     startup::errorText(std::current_exception()));
    }
}

}  // namespace velora
