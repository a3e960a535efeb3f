#include "app/startup/startup.h"
#include "kit/theme/kit_theme.h"

#include "app/root/app_root.h"
#include "app/root/startup_messages.h"
#include "app/root/window_placement.h"
#include "app/startup/damaged_log_screen.h"
#include "app/startup/startup_error_app.h"
#include "core/backend/backend_client.h"
#include "core/config/app_support.h"
#include "core/config/env.h"
#include "core/database/app_database.h"
#include "core/database/database_index_store.h"
#include "core/security/local_key_store.h"
#include "core/update/update_service.h"
#include "core/utils/async.h"
#include "core/utils/heap_reuse.h"
#include "core/utils/log_setup.h"
#include "core/utils/logger.h"
#include "data/boot/boot_database.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace velora::startup {

namespace {

void show(Running* running, QWidget* window) {
    running->window.reset(window);
    window->show();
}

void installToolkitTranslations() {
    auto* translator = new QTranslator(qApp);
    if (translator->load(QLocale(QLocale::Arabic, QLocale::Iraq), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

}  // namespace

PharmacyApplication::PharmacyApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool PharmacyApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        logUncaught(std::current_exception());
        return false;
    }
}

Running::~Running() {
    window.reset();
    backend.reset();
}

void prepare() {
    keepFreedMemoryForReuse();
    logging::setUpLogging();
    QCoreApplication::setOrganizationName(QStringLiteral("Velora"));
    QCoreApplication::setApplicationName(QStringLiteral("Velora"));
    try {
        logging::openLogFile(appsupport::ensureFolder());
    } catch (...) {
        // Without a folder there is no log file; the console goes on.
    }
    logging::catchWhatNobodyCaught();
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Iraq));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    installToolkitTranslations();
    installKitTheme(*qApp);
}

BackendSettings BackendSettings::fromBuild() {
    return {Env::backendUrl(), Env::backendAnonKey()};
}

QCoro::Task<> launch(Running* running, BackendSettings settings) {
    const QStringList missing = Env::missingSettings(settings.url, settings.anonKey);
    if (!missing.isEmpty()) {
        Logger("app").warning(QStringLiteral("Build-time settings missing: ") +
                              missing.join(QStringLiteral(", ")));
        show(running, new StartupErrorApp(configurationMessage(missing)));
        co_return;
    }

    auto check = UpdateService::checkAtLaunch();
    const std::optional<UpdateOffer> offer = co_await std::move(check);
    if (offer) {
        // No update screen in this build yet.
        Logger("app").info(QStringLiteral("Update ") + offer->release.version +
                           QStringLiteral(" offered; this build has no update screen"));
    }

    running->backend = std::make_unique<backend::BackendClient>(settings.url, settings.anonKey,
                                                                appsupport::ensureFolder());
    auto restore = running->backend->restoreSession();
    co_await std::move(restore);

    // A key that cannot be had makes the database unopenable: its message
    // names the key file and says what to do, rather than leaving the
    // process without a window.
    std::optional<QString> key;
    std::exception_ptr failure;
    bool keyFailed = false;
    try {
        key = security::LocalKeyStore::obtain();
    } catch (...) {
        failure = std::current_exception();
        keyFailed = true;
        Logger("db").severe(QStringLiteral("Database key unavailable"), failure);
    }

    std::shared_ptr<AppDatabase> database;
    std::optional<db::DamagedLogError> damaged;
    if (!failure) {
        try {
            auto opening = AppDatabase::open(key);
            database = co_await std::move(opening);
        } catch (...) {
            failure = std::current_exception();
            Logger("db").severe(QStringLiteral("Local database would not open"), failure);
            try {
                std::rethrow_exception(failure);
            } catch (const db::DamagedLogError& error) {
                damaged = error;
            } catch (...) {
            }
        }
    }
    if (damaged) {
        // Committed operations would be lost without a word: the database is
        // not opened for work until the owner chooses to go on without them.
        auto saving = saveDamagedLogSupportFile(*damaged);
        const ExportResult support = co_await std::move(saving);
        show(running, damagedLogScreen(*damaged, support, [running, settings] {
                 runUnawaited(launch(running, settings));
             }));
        co_return;
    }
    if (failure) {
        show(running, new StartupErrorApp(keyFailed ? keyFileFailureMessage(failure)
                                                    : databaseFailureMessage(failure)));
        co_return;
    }

    auto boot = bootDatabase(key, std::nullopt);
    BootedApp booted = co_await std::move(boot);
    DatabaseIndex index = DatabaseIndexStore(appsupport::folder()).read();
    auto* root = new AppRoot(std::move(booted), std::move(index), key, running->backend.get());
    placeMainWindow(root);
    show(running, root);
}

}  // namespace velora::startup
