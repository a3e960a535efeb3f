/*
 * Looks for an update at launch, downloads the installer and starts it. checkAtLaunch fetches the
 * manifest text, has its signature verified and compares builds; a failure there is only logged.
 * UpdateDownload::run streams the installer into a ".part" file while hashing it, and renames it
 * once size and digest match the signed release. install checks the file again, starts it and ends
 * the process. Transfers share one pattern: handlers on the reply record what went wrong in
 * locals, and the coroutine reads those after its co_await, then closes the client.
 */
#include "core/update/update_service.h"

#include "core/config/env.h"
#include "core/utils/async.h"
#include "core/utils/errors.h"
#include "core/utils/logger.h"
#include "core/utils/off_thread.h"

#include <qcoro/qcoronetworkreply.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace velora {

namespace {

const Logger kUpdateLog("update");

constexpr qsizetype kManifestLimitBytes = 65'536;
constexpr qint64 kHashChunkBytes = 1 << 20;
// The installer is taken from the reply in slices of at most this much, each
// checked, hashed, written and reported on its own: however much the network
// has buffered, what is held and copied at once stays small, and progress
// moves while a fast transfer runs.
constexpr qint64 kStreamChunkBytes = 64 * 1024;

// Used for a finished download that differs from the release and for a held installer that install
// finds changed.
const QString kMismatchMessage =
    QStringLiteral("الملف الذي وصل لا يطابق التحديث المنشور. أعد المحاولة.");
// Stands in for every download failure that has no text of its own; the detail goes to the log.
const QString kInterruptedMessage =
    QStringLiteral("انقطع تنزيل التحديث. تحقق من الاتصال وأعد المحاولة.");
const QString kTooLargeMessage = QStringLiteral("ملف التحديث أكبر من المتوقع — أُلغي.");

// A failure of the manifest fetch; its text goes into the log.
class UpdateFetchError : public std::runtime_error {
public:
    explicit UpdateFetchError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

QString networkErrorName(QNetworkReply::NetworkError error) {
    const char* key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    // A value the enum does not know has no key, so its number is shown.
    return key ? QString::fromLatin1(key) : QString::number(static_cast<int>(error));
}

// Never from HTTPS down to plain HTTP, here or for the installer.
QNetworkRequest updateRequest(const QUrl& url) {
    QNetworkRequest request(url);
    // Redirects may stay on the same scheme or go from HTTP up to HTTPS.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    return request;
}

// Closes the client of one transfer whatever happened: the running reply is
// aborted and the client goes once control is back in the event loop (the
// caller may be running inside the reply's own signal).
void forceClose(QNetworkAccessManager* client, QNetworkReply* reply) {
    // abort makes the reply emit finished, so it is skipped for a reply that has already ended.
    // The reply is a child of its client and is deleted with it.
    if (reply && reply->isRunning()) {
        reply->abort();
    }
    if (client) {
        client->deleteLater();
    }
}

// toHex writes lower case, the form the manifest requires for sha256, so the two can be compared
// as text.
QString hexDigest(const QByteArray& digest) {
    return QString::fromLatin1(digest.toHex());
}

#ifndef Q_OS_WIN
// Reads errno, so it has to be called before another system call replaces the value.
QString posixReason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}
#endif

}  // namespace

// ---- settings and the platform layers --------------------------------------

UpdateSettings UpdateSettings::fromBuild() {
    UpdateSettings settings;
    settings.manifestUrl = QUrl(Env::manifestUrl());
    settings.key = ManifestKey::fromBuild();
    settings.runningBuild = Env::appBuild();
    return settings;
}

QString UpdateSettings::defaultDownloadDir() {
#ifdef Q_OS_WIN
    return QDir(QDir::tempPath()).filePath(QStringLiteral("velora-update"));
#else
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The variable is used only if it names an existing folder by an absolute path; a relative one
    // would depend on the working directory. Otherwise the user's cache folder is taken.
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir()) {
        return QDir(runtime).filePath(QStringLiteral("velora-update"));
    }
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("velora-update"));
#endif
}

// ---- the check at launch ---------------------------------------------------

QCoro::Task<std::optional<UpdateOffer>> UpdateService::checkAtLaunch() {
    return checkAtLaunch(UpdateSettings::fromBuild());
}

QCoro::Task<std::optional<UpdateOffer>> UpdateService::checkAtLaunch(UpdateSettings settings) {
    // Without a build number or an address no request is made at all.
    if (settings.runningBuild <= 0 || settings.manifestUrl.isEmpty()) {
        co_return std::nullopt;
    }
    try {
        auto fetching = fetchText(settings.manifestUrl, settings.fetchLimitMs);
        QString text = co_await std::move(fetching);
        auto verifying = SignedManifest::verify(std::move(text), settings.key);
        const ReleaseManifest manifest = co_await std::move(verifying);
        std::optional<UpdateOffer> offer =
            offerFor(manifest, settings.runningBuild, settings.manifestUrl);
        if (!offer) {
            // Nothing is newer than the running build, so an installer kept from an earlier offer
            // has no use left. A failed check does not come here and leaves the folder as it is.
            runUnawaited(sweepDownloads(settings.folder()));
            co_return std::nullopt;
        }
        kUpdateLog.info(QStringLiteral("Update offered: build ") +
                        QString::number(settings.runningBuild) + QStringLiteral(" → ") +
                        QString::number(offer->release.build) +
                        (offer->required ? QStringLiteral(" (required)") : QString()));
        co_return offer;
    } catch (const std::exception& error) {
        // Launch must go on without an update, so fetch, signature and format errors all end as a
        // log line and no offer.
        kUpdateLog.info(QStringLiteral("Update check skipped: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        kUpdateLog.info(QStringLiteral("Update check skipped: unknown error"));
    }
    co_return std::nullopt;
}

QCoro::Task<QString> UpdateService::fetchText(QUrl url, int limitMs) {
    // The client has no parent: forceClose on both ways out of this method is what releases it.
    QPointer<QNetworkAccessManager> client = new QNetworkAccessManager();
    const QNetworkRequest request = updateRequest(url);
    QPointer<QNetworkReply> reply = client->get(request);

    QByteArray body;
    bool tooLarge = false;
    bool timedOut = false;
    const auto statusOf = [](QNetworkReply* r) {
        return r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    };
    // The handler writes to locals of this coroutine, which are read again after the co_await. The
    // context object is the reply, so the connection ends with it.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&, reply] {
        if (tooLarge) {
            return;
        }
        if (statusOf(reply) != 200) {
            reply->readAll();  // an error page is read and dropped
            return;
        }
        // One byte past the limit is enough to know the manifest is too large.
        body += reply->read(kManifestLimitBytes + 1 - body.size());
        if (body.size() > kManifestLimitBytes) {
            // The flag records why the transfer ends. The abort is queued because this code runs
            // inside the reply's own readyRead signal.
            tooLarge = true;
            QMetaObject::invokeMethod(
                reply, [reply] { reply->abort(); }, Qt::QueuedConnection);
        }
    });
    // Limits the whole fetch and is not restarted by arriving data, so a server that sends slowly
    // cannot stretch it.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&timedOut, reply] {
        timedOut = true;
        reply->abort();
    });
    deadline.start(limitMs);

    try {
        co_await reply.data();
        deadline.stop();
        // The two flags are read before the reply's error: both cases end in an abort, which the
        // reply would report only as a cancelled operation.
        if (tooLarge) {
            throw ManifestFormatError(QStringLiteral("manifest is too large"));
        }
        if (timedOut) {
            throw UpdateFetchError(QStringLiteral("timed out after ") + QString::number(limitMs) +
                                   QStringLiteral(" ms"));
        }
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Tested before the network error because a 404 sets that too, and "HTTP 404" says more in
        // the log.
        if (status.isValid() && status.toInt() != 200) {
            reply->readAll();
            throw UpdateFetchError(QStringLiteral("HTTP ") + QString::number(status.toInt()));
        }
        // Without a status no HTTP answer arrived, which counts as a failure whatever the error
        // says.
        if (reply->error() != QNetworkReply::NoError || !status.isValid()) {
            throw UpdateFetchError(networkErrorName(reply->error()));
        }
        // Takes what was still buffered when the reply finished, under the same limit: with 65,000
        // bytes held at most 537 more are read, and the last of them would trip the check.
        body += reply->read(kManifestLimitBytes + 1 - body.size());
        if (body.size() > kManifestLimitBytes) {
            throw ManifestFormatError(QStringLiteral("manifest is too large"));
        }
        QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = strict.decode(body);
        // The decoder does not throw on bad bytes but replaces them, so the error has to be asked
        // for after decoding.
        if (strict.hasError()) {
            throw ManifestFormatError(QStringLiteral("manifest is not valid UTF-8"));
        }
        forceClose(client, reply);
        co_return text;
    } catch (...) {
        // The client is closed here too before the error goes on to the caller.
        forceClose(client, reply);
        throw;
    }
}

// ---- the download folder ---------------------------------------------------

QString UpdateService::downloadDir(const QString& folder) {
    // Cleaning also drops a "/" at the end. With one, lstat would follow a link and the link check
    // below would miss it.
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    // A junction redirects a folder as a link does, but isSymLink does not report it.
    if (info.isSymLink() || info.isJunction()) {
        throw FileSystemError(QStringLiteral("Download folder is a link: ") + path);
    }
    if (!QDir().mkpath(path)) {
        throw FileSystemError(QStringLiteral("Cannot create the download folder ") + path);
    }
    return path;
#else
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // lstat looks at the name itself; stat would describe the target of a link.
    if (::lstat(native.constData(), &st) != 0) {
        // Only "does not exist" leads to creating the folder. With any other error nothing is
        // known about the path, so it is refused.
        if (errno != ENOENT) {
            throw FileSystemError(QStringLiteral("Cannot read the download folder ") + path +
                                  QStringLiteral(": ") + posixReason());
        }
        // mkpath makes only the parents; the last level is left to mkdir, which sets the mode as
        // it creates the folder.
        const QString parent = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(parent)) {
            throw FileSystemError(QStringLiteral("Cannot create ") + parent);
        }
        // A folder made here is this user's own from its first moment; a
        // name taken in the meantime is checked below like any other.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
            throw FileSystemError(QStringLiteral("Cannot create the download folder ") + path +
                                  QStringLiteral(": ") + posixReason());
        }
        // Read again even after a successful mkdir, so that the checks below judge what is at the
        // path now, whoever made it.
        if (::lstat(native.constData(), &st) != 0) {
            throw FileSystemError(QStringLiteral("Cannot read the download folder ") + path +
                                  QStringLiteral(": ") + posixReason());
        }
    }
    if (S_ISLNK(st.st_mode)) {
        throw FileSystemError(QStringLiteral("Download folder is a link: ") + path);
    }
    if (!S_ISDIR(st.st_mode)) {
        throw FileSystemError(QStringLiteral("Download folder is not a folder: ") + path);
    }
    // An owner can change the mode and contents of a folder at will, so another user's folder is
    // refused and not just restricted.
    if (st.st_uid != ::geteuid()) {
        throw FileSystemError(QStringLiteral("Download folder belongs to another user: ") + path);
    }
    // The mask picks the rights of group and others: 0755 leaves 0055 and is narrowed to 0700,
    // while 0700 leaves 0 and needs no chmod.
    if ((st.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0) {
        throw FileSystemError(QStringLiteral("Cannot restrict the download folder ") + path +
                              QStringLiteral(": ") + posixReason());
    }
    return path;
#endif
}

// Clears the download folder. Nothing leaves this method as an exception, which lets checkAtLaunch
// start it without awaiting the result.
QCoro::Task<> UpdateService::sweepDownloads(QString folder) {
    try {
        const QString path = QDir::cleanPath(QDir(folder).absolutePath());
        const QFileInfo info(path);
        if (info.isSymLink()) {
            // Only the link goes; what it points at is never touched.
            QFile::remove(path);
            co_return;
        }
        // A missing folder is the usual case when nothing was downloaded; a plain file under this
        // name is left alone.
        if (!info.isDir()) {
            co_return;
        }
#ifndef Q_OS_WIN
        // The folder of another user is not this program's to delete.
        if (info.ownerId() != ::geteuid()) {
            co_return;
        }
#endif
        // Links inside are removed as links, never followed.
        QDir(path).removeRecursively();
    } catch (...) {
        // A sweep that fails leaves the folder for the next launch.
    }
    co_return;
}

// ---- install ---------------------------------------------------------------

QStringList UpdateService::installerArguments(const QString& file) {
    // The log goes next to the installer, in the same download folder, so a later sweep removes it
    // as well.
    const QString log =
        QDir(QFileInfo(file).absolutePath()).filePath(QStringLiteral("install.log"));
    // Each entry is one argument, so a path with spaces in the log entry needs no quotes here.
    return {QStringLiteral("/SILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
            QStringLiteral("/NORESTART"), QStringLiteral("/CLOSEAPPLICATIONS"),
            QStringLiteral("/LOG=") + QDir::toNativeSeparators(log)};
}

QCoro::Task<> UpdateService::install(QString file, PlatformRelease release) {
    return install(std::move(file), std::move(release), InstallerLauncher::system(),
                   ProcessExit::system());
}

QCoro::Task<> UpdateService::install(QString file, PlatformRelease release,
                                     InstallerLauncher& launcher, ProcessExit& exit) {
    // The file may have changed since it was verified: it is checked again
    // right before it is started, and a file that no longer matches goes.
    auto checking = UpdateDownload::matches(file, release);
    const bool intact = co_await std::move(checking);
    if (!intact) {
        // Removed so that a later attempt downloads it afresh.
        QFile::remove(file);
        kUpdateLog.warning(QStringLiteral("Held installer no longer matches the release: ") + file);
        throw UpdateFailure(kMismatchMessage);
    }
    const QStringList arguments = installerArguments(file);
    // The installer is started before the process ends. If that fails the launcher throws, exit is
    // not reached and the program keeps running.
    launcher.startDetached(file, arguments);
    kUpdateLog.info(QStringLiteral("Installer started, exiting for it: ") + file);
    // The system implementation flushes the C streams and ends the process at once: no destructors
    // run, so nothing that must still happen may rely on them.
    exit.exit(0);
}

// ---- the download ----------------------------------------------------------

UpdateDownload::UpdateDownload(UpdateOffer offer, UpdateSettings settings)
    : m_offer(std::move(offer)), m_settings(std::move(settings)) {}

// Ends a transfer that is still going when the object is destroyed. After a completed run both
// pointers are null and there is nothing to do.
UpdateDownload::~UpdateDownload() {
    if (m_reply && m_reply->isRunning()) {
        m_reply->abort();
    }
    if (m_client) {
        m_client->deleteLater();
    }
}

// Tells a cancel from a real failure by rethrowing the stored exception. The pointer must not be
// null, as rethrowing a null one is undefined.
bool UpdateDownload::wasCancelled(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Cancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

void UpdateDownload::cancel() {
    // Set before the abort, so that run takes the resulting network error for a cancel. It also
    // works alone: before a request exists, run sees it after checking the held file. run does not
    // reset it.
    m_cancelled = true;
    if (m_reply && m_reply->isRunning()) {
        // Queued: the pending read fails as soon as control is back in the
        // event loop, never inside the caller.
        QPointer<QNetworkReply> reply = m_reply;
        QMetaObject::invokeMethod(
            reply,
            [reply] {
                // Checked again, since the reply may have finished or been deleted before the
                // queued call runs.
                if (reply && reply->isRunning()) {
                    reply->abort();
                }
            },
            Qt::QueuedConnection);
    }
}

// True only for a regular file with exactly the release's size and digest. The lambda holds copies
// of both values because it runs on another thread. A file that is missing or cannot be opened
// gives false, not an error.
QCoro::Task<bool> UpdateDownload::matches(QString file, PlatformRelease release) {
    auto hashing = offThread([file, release]() -> bool {
        QFile in(file);
        const QFileInfo info(file);
        // The size is compared first, which saves hashing a file that cannot match.
        if (!info.isFile() || info.size() != release.size || !in.open(QIODevice::ReadOnly)) {
            return false;
        }
        QCryptographicHash hash(QCryptographicHash::Sha256);
        qint64 total = 0;
        while (true) {
            const QByteArray chunk = in.read(kHashChunkBytes);
            // An empty chunk means the end of the file or a read error; the error check after the
            // loop tells them apart.
            if (chunk.isEmpty()) {
                break;
            }
            total += chunk.size();
            // The file may grow after its size was read. Stopping here keeps the loop from
            // following it.
            if (total > release.size) {
                return false;
            }
            hash.addData(chunk);
        }
        if (in.error() != QFileDevice::NoError || total != release.size) {
            return false;
        }
        return hexDigest(hash.result()) == release.sha256;
    });
    co_return co_await std::move(hashing);
}

namespace {

// The digest of a finished stream as lower-case hex; empty until closed.
struct DigestSink {
    QString hex;
    void add(const QByteArray& digest) { hex = hexDigest(digest); }
    void close() {}
};

}  // namespace

// Returns the path of a verified installer, or throws Cancelled or UpdateFailure. Errors are kept
// in failure and thrown at the end, so success and failure after the request share one cleanup.
// The file and the paths are declared outside the try block because that cleanup needs them.
QCoro::Task<QString> UpdateDownload::run(Progress progress) {
    const PlatformRelease release = m_offer.release;
    const QUrl address = m_offer.downloadUrl;
    QString installer;
    QString partial;
    QFile out;
    std::exception_ptr failure;
    try {
        const QString folder = UpdateService::downloadDir(m_settings.folder());
        installer = QDir(folder).filePath(release.localName());
        auto checking = matches(installer, release);
        // A complete installer from an earlier run is used again without a request, even if cancel
        // was called meanwhile. Progress jumps to the full size. Returning here skips the cleanup,
        // but no client or partial file exists yet.
        if (co_await std::move(checking)) {
            if (progress) {
                progress(release.size, release.size);
            }
            co_return installer;
        }
        if (m_cancelled) {
            throw Cancelled{};
        }
        // The final name is given only to a checked file; until then the bytes are in, for
        // example, "setup.exe.part".
        partial = installer + QStringLiteral(".part");

        m_client = new QNetworkAccessManager();
        QNetworkRequest request = updateRequest(address);
        // Counts time without any bytes moving, not the whole transfer, so a large file on a slow
        // line can still finish.
        request.setTransferTimeout(m_settings.idleLimitMs);
        QPointer<QNetworkReply> reply = m_client->get(request);
        m_reply = reply;

        qint64 received = 0;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        DigestSink digest;
        // An exception must not leave a Qt signal handler. It is stored here and thrown again
        // after the co_await.
        std::exception_ptr streamFailure;
        bool connectTimedOut = false;

        const auto statusOk = [](QNetworkReply* r) {
            return r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
        };
        const auto openPartial = [&] {
            // Called on each readyRead and once more after the transfer, so it must do nothing
            // when the file is open. The first call truncates what an interrupted run left behind.
            if (out.isOpen()) {
                return;
            }
            out.setFileName(partial);
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                throw FileSystemError(QStringLiteral("Cannot write ") + partial +
                                      QStringLiteral(": ") + out.errorString());
            }
        };
        const auto takeChunk = [&](const QByteArray& chunk) {
            if (m_cancelled) {
                throw Cancelled{};
            }
            received += chunk.size();
            // Checked before the write, so no more than release.size bytes reach the disk. With a
            // size of 100,000, a first chunk of 65,536 passes, and a second of 34,465 makes
            // 100,001 and is refused unwritten.
            if (received > release.size) {
                throw UpdateFailure(kTooLargeMessage);
            }
            hash.addData(chunk);
            // A short write, as on a full disk, counts as a failure too.
            if (out.write(chunk) != chunk.size()) {
                throw FileSystemError(QStringLiteral("Cannot write ") + partial +
                                      QStringLiteral(": ") + out.errorString());
            }
            if (progress) {
                progress(received, release.size);
            }
        };

        // Covers only the time until the server answers: headers or first data stop it, and from
        // then on the idle limit applies.
        QTimer connectLimit;
        connectLimit.setSingleShot(true);
        QObject::connect(&connectLimit, &QTimer::timeout, reply, [&connectTimedOut, reply] {
            connectTimedOut = true;
            reply->abort();
        });
        connectLimit.start(m_settings.connectLimitMs);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                         [&connectLimit] { connectLimit.stop(); });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [&, reply] {
            connectLimit.stop();
            // Data may still arrive between a failure and the queued abort; it is ignored so that
            // the first error is the one kept.
            if (streamFailure) {
                return;
            }
            if (!statusOk(reply)) {
                // The body of an error page must not end up in the installer file.
                reply->readAll();
                return;
            }
            try {
                openPartial();
                while (reply->bytesAvailable() > 0) {
                    takeChunk(reply->read(kStreamChunkBytes));
                }
            } catch (...) {
                streamFailure = std::current_exception();
                // Queued for the same reason as in cancel: the handler is running inside a signal
                // of the reply it would abort.
                QMetaObject::invokeMethod(
                    reply, [reply] { reply->abort(); }, Qt::QueuedConnection);
            }
        });

        co_await reply.data();
        connectLimit.stop();
        // Comes before the status and error checks, because the abort that followed this failure
        // would otherwise be reported as its cause.
        if (streamFailure) {
            std::rethrow_exception(streamFailure);
        }
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // After a cancel this message is skipped; the error below is thrown instead and becomes
        // Cancelled in the last handler.
        if (status.isValid() && status.toInt() != 200 && !m_cancelled) {
            throw UpdateFailure(QStringLiteral("الخادم لم يرسل ملف التحديث (HTTP ") +
                                QString::number(status.toInt()) + QStringLiteral(")."));
        }
        if (reply->error() != QNetworkReply::NoError || !status.isValid()) {
            // Not an UpdateFailure on purpose of the handlers below: this text is logged, and the
            // caller gets kInterruptedMessage.
            throw std::runtime_error(
                (QStringLiteral("GET installer failed: ") + networkErrorName(reply->error()) +
                 (connectTimedOut ? QStringLiteral(" (no answer in time)") : QString()))
                    .toStdString());
        }
        // Opens the file if no readyRead did, as with an empty body, then takes the bytes that
        // were still buffered at the end.
        openPartial();
        while (reply->bytesAvailable() > 0) {
            takeChunk(reply->read(kStreamChunkBytes));
        }

        digest.add(hash.result());
        digest.close();
        // Written data may sit in the file's buffer, so a full disk can show up only on flush or
        // close. Both are checked before the file is accepted.
        if (!out.flush()) {
            throw FileSystemError(QStringLiteral("Cannot write ") + partial + QStringLiteral(": ") +
                                  out.errorString());
        }
        out.close();
        if (out.error() != QFileDevice::NoError) {
            throw FileSystemError(QStringLiteral("Cannot write ") + partial + QStringLiteral(": ") +
                                  out.errorString());
        }
        // takeChunk has refused a longer file already; this catches one that is shorter or has
        // other content.
        if (received != release.size || digest.hex != release.sha256) {
            throw UpdateFailure(kMismatchMessage);
        }
        // QFile::rename does not replace an existing file, so the old installer, which failed the
        // check at the start, has to go first.
        if (QFileInfo::exists(installer) && !QFile::remove(installer)) {
            throw FileSystemError(QStringLiteral("Cannot replace ") + installer);
        }
        if (!QFile::rename(partial, installer)) {
            throw FileSystemError(QStringLiteral("Cannot move ") + partial +
                                  QStringLiteral(" into place"));
        }
    } catch (const Cancelled&) {
        failure = std::current_exception();
    } catch (const UpdateFailure&) {
        // Kept as it is, because its text is already meant for the user.
        failure = std::current_exception();
    } catch (...) {
        // After a cancel any other error is taken for a result of the abort and is not logged as a
        // failed download.
        if (m_cancelled) {
            failure = std::make_exception_ptr(Cancelled{});
        } else {
            kUpdateLog.warning(QStringLiteral("Update download failed"), std::current_exception());
            failure = std::make_exception_ptr(UpdateFailure(kInterruptedMessage));
        }
    }
    // Closed before the removal below, since Windows does not delete a file that is open.
    if (out.isOpen()) {
        out.close();
    }
    forceClose(m_client, m_reply);
    // Cleared so that cancel and the destructor do not act on a transfer that is over.
    m_client = nullptr;
    m_reply = nullptr;
    // After a successful rename the partial file no longer exists, so this removes only what a
    // failed or cancelled run left. The name is empty if the run failed before choosing it.
    if (!partial.isEmpty() && QFileInfo::exists(partial)) {
        QFile::remove(partial);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return installer;
}

}  // namespace velora
