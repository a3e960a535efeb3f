#pragma once

#include "app/startup/update_steps.h"
#include "core/backend/backend_client.h"

#include <qcoro/qcorotask.h>
#include <QApplication>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace velora::startup {

// The application object of the program: an exception that escapes an event
// handler is logged through logUncaught and the event counts as unhandled,
// so the program goes on.
class PharmacyApplication : public QApplication {
    Q_OBJECT
public:
    PharmacyApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// What start-up leaves running; owned by main, emptied before the
// application object goes.
struct Running {
    std::unique_ptr<QWidget> window;  // the error screen or the root
    std::unique_ptr<backend::BackendClient> backend;

    ~Running();
};

// The steps before the event loop: logging, the names the application-support
// folder is derived from, the log file there, the handlers of uncaught errors,
// the locale and the toolkit's Arabic texts.
void prepare();

// The backend settings start-up runs with: the build-time ones in the program.
struct BackendSettings {
    QString url;
    QString anonKey;

    static BackendSettings fromBuild();
};

// How start-up learns of an update and drives it: the build's own check and
// steps; tests inject an offer, a fake download and a recording launcher.
struct UpdateLaunch {
    // None: no check at all.
    std::function<QCoro::Task<std::optional<UpdateOffer>>()> check;
    UpdateSteps steps;
    QString runningVersion;  // the build-time version text, "1.0.5+22"
    // Ends the program when the update window is closed instead of going on.
    std::function<void()> endProgram;

    static UpdateLaunch fromBuild();
};

// The rest of start-up, in order: the build-time settings (else the
// configuration error screen), the update check and, with an offer, the
// update screen as the whole application until it is put off (closing it
// ends the program), the backend client, the database key, the database
// (else the database error screen), the boot, the index and the root screen.
// Ends when the first screen is shown in `running->window`.
QCoro::Task<> launch(Running* running, BackendSettings settings = BackendSettings::fromBuild(),
                     UpdateLaunch update = UpdateLaunch::fromBuild());

}  // namespace velora::startup
