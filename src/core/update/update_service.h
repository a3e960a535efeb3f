#pragma once

#include "core/update/release_manifest.h"
#include "core/update/signed_manifest.h"

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;
class QNetworkReply;

namespace velora {

// A download or install that failed; the text is the Arabic message shown to
// the user as it is.
class UpdateFailure : public std::runtime_error {
public:
    explicit UpdateFailure(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Where updates come from and go to. The build's own settings in the
// program; tests give a loopback address, their own key and folder, and
// shorter limits.
struct UpdateSettings {
    QUrl manifestUrl;  // empty: no request at all
    ManifestKey key;
    std::int64_t runningBuild = 0;
    // The download folder; empty: the per-user one (defaultDownloadDir).
    QString downloadDir;
    int fetchLimitMs = 4000;      // the whole manifest fetch
    int connectLimitMs = 20'000;  // the installer's answer to begin
    int idleLimitMs = 30'000;     // the installer's stream without a byte

    static UpdateSettings fromBuild();
    // A folder only this user can write: $XDG_RUNTIME_DIR/velora-update, else
    // "velora-update" in the user's cache folder; on Windows the user's own
    // temporary folder.
    static QString defaultDownloadDir();
    QString folder() const { return downloadDir.isEmpty() ? defaultDownloadDir() : downloadDir; }
};

// Starts a program that outlives this one. The system's starts it with
// QProcess::startDetached (on Linux after making the file executable for its
// owner alone); tests record the call.
class InstallerLauncher {
public:
    virtual ~InstallerLauncher() = default;
    // Throws when the program cannot be started.
    virtual void startDetached(const QString& program, const QStringList& arguments) = 0;
    static InstallerLauncher& system();
};

// Ends the process. The system's flushes what is buffered and ends at once,
// running nothing more; tests record the code.
class ProcessExit {
public:
    virtual ~ProcessExit() = default;
    virtual void exit(int code) = 0;
    static ProcessExit& system();
};

class UpdateDownload;

// The self-update at launch: the signed manifest's offer, and the start of a
// verified installer.
class UpdateService {
public:
    // The offer of a newer signed build, or none. Never fails: a failure is
    // logged at info on "update" as "Update check skipped: " + the error.
    // With no offer the download folder is swept, unawaited.
    static QCoro::Task<std::optional<UpdateOffer>> checkAtLaunch();
    static QCoro::Task<std::optional<UpdateOffer>> checkAtLaunch(UpdateSettings settings);

    // Checks `file` once more against the release's size and SHA-256 (a file
    // that no longer matches is deleted and fails with UpdateFailure), starts
    // it detached with the installer's silent switches and ends the process
    // with code 0. Fails, and the program goes on, when it cannot be started.
    static QCoro::Task<> install(QString file, PlatformRelease release);
    static QCoro::Task<> install(QString file, PlatformRelease release, InstallerLauncher& launcher,
                                 ProcessExit& exit);

    // The installer's switches, the log in the installer's folder last.
    static QStringList installerArguments(const QString& file);

private:
    friend class UpdateDownload;

    static QCoro::Task<QString> fetchText(QUrl url, int limitMs);
    static QCoro::Task<> sweepDownloads(QString folder);
    // The folder, created with its parents if missing; refused when it is a
    // link or not this user's own.
    static QString downloadDir(const QString& folder);
};

// One download of one offer, owned by the update screen.
class UpdateDownload {
public:
    using Progress = std::function<void(std::int64_t received, std::int64_t total)>;

    explicit UpdateDownload(UpdateOffer offer,
                            UpdateSettings settings = UpdateSettings::fromBuild());
    ~UpdateDownload();
    UpdateDownload(const UpdateDownload&) = delete;
    UpdateDownload& operator=(const UpdateDownload&) = delete;

    const UpdateOffer& offer() const { return m_offer; }

    // The verified installer file. Reuses a complete earlier download with no
    // traffic. Fails with UpdateFailure, or quietly (wasCancelled) after cancel.
    QCoro::Task<QString> run(Progress progress);
    // Stops the running transfer at once; harmless when nothing runs.
    void cancel();

    // Whether a failure of run is the quiet end of a cancelled download.
    static bool wasCancelled(const std::exception_ptr& error);

private:
    friend class UpdateService;
    struct Cancelled {};

    // Length and SHA-256 of the whole file, streamed.
    static QCoro::Task<bool> matches(QString file, PlatformRelease release);

    UpdateOffer m_offer;
    UpdateSettings m_settings;
    QPointer<QNetworkAccessManager> m_client;
    QPointer<QNetworkReply> m_reply;
    bool m_cancelled = false;
};

}  // namespace velora
