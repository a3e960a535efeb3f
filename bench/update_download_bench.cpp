// Downloading and verifying a 50 MiB installer from a loopback release host
// (streamed to the partial file, hashed chunk by chunk, then moved into
// place), next to a bare read and SHA-256 of the same bytes from a file. The
// ratio shows what the transfer and the writing add to the hash the download
// cannot do without.

#include "bench_run.h"
#include "core/update/update_service.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

using namespace velora;

// Serves a generated installer from a local HTTP server and times its download, then times plain
// reading and hashing of the same bytes. One ground object, built on first use and shared by both
// benchmarks, owns the bytes, their hash, a temporary folder and the server thread. Its
// constructor waits for the server to listen before going on, and offer() then describes the
// download. The baseline reads the copy the constructor wrote to disk.
constexpr qsizetype kInstallerBytes = 50 * 1024 * 1024;

struct DownloadBenchGround {
    QByteArray bytes;
    QString sha256;
    QTemporaryDir temp;
    httplib::Server server;
    std::atomic<bool> listenEnded{false};
    std::thread thread;
    int port = 0;

    DownloadBenchGround() : bytes(kInstallerBytes, '\0') {
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            // The product is shifted and cut to one byte, which gives a repeatable pattern: i = 1
            // gives 131 >> 7 = 1, i = 100 gives 13100 >> 7 = 102. The last product is about 6.87
            // billion, so it needs a 64-bit qsizetype.
            bytes[i] = static_cast<char>((i * 131) >> 7);
        }
        sha256 = QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        server.Get("/velora/dl/velora-41.exe", [this](const httplib::Request&,
                                                      httplib::Response& res) {
            res.set_content_provider(static_cast<size_t>(bytes.size()), "application/octet-stream",
                                     [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                         // The library calls back with the current offset and the
                                         // length still to send. Capping each write at 256 KiB
                                         // spreads the 50 MiB over 200 calls.
                                         sink.write(bytes.constData() + offset,
                                                    std::min<size_t>(length, 256 * 1024));
                                         return true;
                                     });
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] {
            server.listen_after_bind();
            // Set when listening ends for whatever reason, so the wait below also finishes if the
            // server never gets to run.
            listenEnded = true;
        });
        // stop() ends only a server that is already listening.
        while (!server.is_running() && !listenEnded) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        QFile file(temp.filePath(QStringLiteral("plain.bin")));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            throw std::runtime_error("cannot write the plain file");
        }
    }
    ~DownloadBenchGround() {
        server.stop();
        // The thread and the request handler use this object's members, so the thread has to end
        // before they are destroyed.
        thread.join();
    }
    UpdateOffer offer() const {
        UpdateOffer offer;
        offer.release.version = QStringLiteral("1.0.6");
        offer.release.build = 41;
        offer.release.file = QStringLiteral("dl/velora-41.exe");
        offer.release.size = bytes.size();
        offer.release.sha256 = sha256;
        offer.downloadUrl = QUrl(QStringLiteral("http://127.0.0.1:") + QString::number(port) +
                                 QStringLiteral("/velora/dl/velora-41.exe"));
        return offer;
    }
};

// The static is built at the first call, and both benchmarks call this ahead of their loops, so
// generating, hashing and writing the bytes stays out of the timings.
DownloadBenchGround& downloadGround() {
    static DownloadBenchGround ground;
    return ground;
}

void BM_DownloadAndVerify(benchmark::State& state) {
    DownloadBenchGround& ground = downloadGround();
    UpdateSettings settings;
    settings.runningBuild = 40;
    settings.downloadDir = ground.temp.filePath(QStringLiteral("velora-update"));
    for (auto _ : state) {
        state.PauseTiming();
        // An installer left at this path by the last iteration is removed off the clock. On the
        // first pass there may be nothing to remove, and the false result is ignored.
        QFile::remove(settings.downloadDir + QStringLiteral("/velora-41.exe"));
        state.ResumeTiming();
        UpdateDownload download(ground.offer(), settings);
        const QString file = bench::run(download.run({}));
        benchmark::DoNotOptimize(file);
    }
    state.SetBytesProcessed(state.iterations() * kInstallerBytes);
}
BENCHMARK(BM_DownloadAndVerify)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareReadAndHash(benchmark::State& state) {
    DownloadBenchGround& ground = downloadGround();
    const QString path = ground.temp.filePath(QStringLiteral("plain.bin"));
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot read");
            break;
        }
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // Reads 1 MiB at a time: fifty full chunks, then an empty one at the end of the file,
        // which stops the loop.
        while (true) {
            const QByteArray chunk = file.read(1 << 20);
            if (chunk.isEmpty()) {
                break;
            }
            hash.addData(chunk);
        }
        benchmark::DoNotOptimize(hash.result());
    }
    state.SetBytesProcessed(state.iterations() * kInstallerBytes);
}
BENCHMARK(BM_BareReadAndHash)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
