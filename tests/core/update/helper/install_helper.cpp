// The tests' stand-in for the program at launch: checks the manifest named on
// its command line, downloads the offered installer and installs it with the
// real launcher and the real exit. Exit codes other than 0 name the step that
// did not happen.
#include "core/update/update_service.h"

#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <exception>

namespace {

QCoro::Task<> installFromManifest(velora::UpdateSettings settings) {
    try {
        auto checking = velora::UpdateService::checkAtLaunch(settings);
        const std::optional<velora::UpdateOffer> offer = co_await std::move(checking);
        if (!offer) {
            std::fprintf(stderr, "install helper: no offer\n");
            QCoreApplication::exit(3);
            co_return;
        }
        velora::UpdateDownload download(*offer, settings);
        auto running = download.run({});
        const QString file = co_await std::move(running);
        auto installing = velora::UpdateService::install(file, offer->release);
        co_await std::move(installing);
        std::fprintf(stderr, "install helper: still running after install\n");
        QCoreApplication::exit(5);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "install helper: %s\n", error.what());
        QCoreApplication::exit(4);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: install_helper MANIFEST_URL KEY_HEX CONTEXT FOLDER\n");
        return 2;
    }
    qputenv("VELORA_HELPER_PID", QByteArray::number(QCoreApplication::applicationPid()));
    velora::UpdateSettings settings;
    settings.manifestUrl = QUrl(args[1]);
    settings.key = {args[2], args[3].toUtf8()};
    settings.runningBuild = 40;
    settings.downloadDir = args[4];
    std::optional<QCoro::Task<>> flow;
    QTimer::singleShot(0, [&] { flow.emplace(installFromManifest(settings)); });
    return app.exec();
}
