#include "data/documents/folder_revealer.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include <mutex>

#ifdef Q_OS_WIN
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>

#include "data/documents/explorer_select.h"
#endif

namespace velora {

namespace {

#ifdef Q_OS_WIN
// Explorer is waited for on a worker thread, never on the screen's.
class ExplorerRevealer : public FolderRevealer {
public:
    QCoro::Task<std::optional<QString>> reveal(QString path) override {
        auto promise = std::make_shared<QPromise<std::string>>();
        QFuture<std::string> running = promise->future();
        promise->start();
        QThreadPool::globalInstance()->start([promise, utf8 = path.toStdString()] {
            promise->addResult(platform::selectInExplorer(utf8));
            promise->finish();
        });
        const std::string error = co_await std::move(running);
        if (error.empty()) {
            co_return std::nullopt;
        }
        co_return QString::fromStdString(error);
    }
};
#else
// The file managers of the other desktops take a folder, not a file: the
// folder is opened as a local URL by the desktop's own handler (no shell,
// no command line of ours).
class DesktopRevealer : public FolderRevealer {
public:
    QCoro::Task<std::optional<QString>> reveal(QString path) override {
        const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
        if (QDesktopServices::openUrl(folder)) {
            co_return std::nullopt;
        }
        co_return QStringLiteral("no handler opened ") + folder.toString();
    }
};
#endif

std::mutex& guard() {
    static std::mutex m;
    return m;
}

std::shared_ptr<FolderRevealer>& installed() {
    static std::shared_ptr<FolderRevealer> revealer;
    return revealer;
}

}  // namespace

std::shared_ptr<FolderRevealer> FolderRevealer::platform() {
#ifdef Q_OS_WIN
    return std::make_shared<ExplorerRevealer>();
#else
    return std::make_shared<DesktopRevealer>();
#endif
}

std::shared_ptr<FolderRevealer> FolderRevealer::current() {
    std::lock_guard lock(guard());
    if (!installed()) {
        installed() = platform();
    }
    return installed();
}

void FolderRevealer::setCurrent(std::shared_ptr<FolderRevealer> revealer) {
    std::lock_guard lock(guard());
    installed() = std::move(revealer);
}

}  // namespace velora
