/*
 * Takes the program from a bare application object to its first window. prepare() sets up logging,
 * locale and theme; launch() then passes through settings, update, session, key, database and
 * boot, handing each result to the next stage. Missing settings, a key failure or a database
 * failure end it early with an error screen. Running owns the window and the backend client
 * throughout, and the damaged-log screen can start launch() a second time on the same Running.
 */
#include "app/startup/startup.h"
#include "kit/theme/kit_theme.h"

#include "app/root/app_root.h"
#include "app/root/startup_messages.h"
#include "app/root/window_placement.h"
#include "app/startup/damaged_log_screen.h"
#include "app/startup/startup_error_app.h"
#include "app/startup/update_app.h"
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

#include <QEventLoop>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace velora::startup {

namespace {

// Takes ownership and deletes the window shown before, so it must not be reached from inside that
// window's own event handler.
void show(Running* running, QWidget* window) {
    running->window.reset(window);
    window->show();
}

void installToolkitTranslations() {
    // Installing a translator does not pass ownership; the application object as parent frees it.
    // If no file loads, the toolkit keeps its built-in texts.
    auto* translator = new QTranslator(qApp);
    if (translator->load(QLocale(QLocale::Arabic, QLocale::Iraq), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

// Shows the update screen as the whole application and waits on a local loop
// until it is put off (true) or its window is closed (false).
bool offerUpdate(Running* running, const UpdateOffer& offer, const UpdateLaunch& update) {
    QEventLoop wait;
    // The callback is stored in the window, which stays in Running after this function returns.
    // The guarded pointer turns null once the loop is gone, and the shared flag stays valid, so a
    // late call does no harm.
    QPointer<QEventLoop> waiting(&wait);
    auto goOn = std::make_shared<bool>(false);
    auto* app = new UpdateApp(offer, update.runningVersion, update.steps, [goOn, waiting] {
        *goOn = true;
        if (waiting) {
            waiting->quit();
        }
    });
    // Closing ends the wait with the flag still false. The loop is the receiver, so the connection
    // goes away with it.
    QObject::connect(app, &UpdateApp::closed, &wait, &QEventLoop::quit);
    Logger("app").info(QStringLiteral("Update ") + offer.release.version +
                       (offer.required ? QStringLiteral(" required") : QStringLiteral(" offered")) +
                       QStringLiteral("; the update screen is shown"));
    show(running, app);
    wait.exec();
    return *goOn;
}

}  // namespace

UpdateLaunch UpdateLaunch::fromBuild() {
    return {
        .check = [] { return UpdateService::checkAtLaunch(); },
        .steps = UpdateSteps::system(),
        .runningVersion = Env::version(),
        .endProgram =
            [] {
                // Queued because quitting has no effect while the main loop is not yet running;
                // the posted call waits until it is.
                QMetaObject::invokeMethod(
                    qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
            },
    };
}

PharmacyApplication::PharmacyApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// Queued calls and timers arrive as events too, so what they throw in the main loop is caught here
// as well.
bool PharmacyApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        logUncaught(std::current_exception());
        return false;
    }
}

// The window goes first because AppRoot holds a plain pointer to the client. Default member
// destruction runs in reverse order and would delete the client under it.
Running::~Running() {
    window.reset();
    backend.reset();
}

// Needs the application object, which the translator and the theme use through qApp.
void prepare() {
    keepFreedMemoryForReuse();
    logging::setUpLogging();
    // The names come before ensureFolder(); set later, the log file would be placed by a folder
    // path worked out without them.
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

// Settings and update are copies held in the coroutine's frame, but `running` is a plain pointer
// and must outlive every suspension.
QCoro::Task<> launch(Running* running, BackendSettings settings, UpdateLaunch update) {
    const QStringList missing = Env::missingSettings(settings.url, settings.anonKey);
    if (!missing.isEmpty()) {
        Logger("app").warning(QStringLiteral("Build-time settings missing: ") +
                              missing.join(QStringLiteral(", ")));
        show(running, new StartupErrorApp(configurationMessage(missing)));
        co_return;
    }

    // An empty function skips the check, as on the second pass after a damaged log.
    if (update.check) {
        auto check = update.check();
        const std::optional<UpdateOffer> offer = co_await std::move(check);
        if (offer && !offerUpdate(running, *offer, update)) {
            // A required update is never put off: closing its window (or
            // that of an optional one) ends the program here.
            Logger("app").info(QStringLiteral("Update screen closed; the program ends"));
            if (update.endProgram) {
                update.endProgram();
            }
            co_return;
        }
    }

    // On that second pass this replaces the earlier client; the damaged-log screen then showing
    // holds no pointer to it.
    running->backend = std::make_unique<backend::BackendClient>(settings.url, settings.anonKey,
                                                                appsupport::ensureFolder());
    auto restore = running->backend->restoreSession();
    co_await std::move(restore);

    // A key that cannot be had makes the database unopenable: its message
    // names the key file and says what to do, rather than leaving the
    // process without a window.
    std::optional<QString> key;
    // Failures are stored and handled further down because co_await is not allowed inside a catch
    // block, and saving the support file has to be awaited.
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
    // Without a key there is nothing to open with, so the key's failure is kept for its own
    // message.
    if (!failure) {
        try {
            auto opening = AppDatabase::open(key);
            database = co_await std::move(opening);
        } catch (...) {
            failure = std::current_exception();
            Logger("db").severe(QStringLiteral("Local database would not open"), failure);
            try {
                // Rethrown just to sort out the type. Other exceptions are dropped here because
                // `failure` still holds them for the general message.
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
        // Going on starts afresh, without asking for the update again.
        UpdateLaunch again = update;
        again.check = nullptr;
        // Captured by value, since this coroutine ends right after showing the screen. The new
        // launch replaces that screen with whatever it shows first.
        show(running, damagedLogScreen(*damaged, support, [running, settings, again] {
                 runUnawaited(launch(running, settings, again));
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
    // The root borrows the client; Running keeps ownership of both.
    auto* root = new AppRoot(std::move(booted), std::move(index), key, running->backend.get());
    placeMainWindow(root);
    show(running, root);
}

}  // namespace velora::startup
