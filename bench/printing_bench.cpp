// Printing at the counter: a 40-line Arabic receipt rasterised at 576 dots
// and encoded as ESC/POS (goal under 20 ms), against painting and
// thresholding a blank canvas of the same size; and a print call until the
// first byte reaches a loopback printer (goal under 200 ms), against a bare
// connect-and-write of one byte to the same printer.

#include <benchmark/benchmark.h>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHostAddress>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>

#include "../tests/data/printing/sample_docs.h"
#include "data/printing/doc_rasteriser.h"
#include "data/printing/printer_service.h"
#include "kit/theme/app_fonts.h"

namespace {

using namespace velora;

const PrintDoc& receipt() {
    static const PrintDoc doc = testing::arabicReceipt(40);
    return doc;
}

void BM_RenderAndEncodeReceipt(benchmark::State& state) {
    const DocRasteriser rasteriser;
    PrinterConfig config;
    int rows = 0;
    for (auto _ : state) {
        const Raster r = rasteriser.renderNow(receipt(), PaperProfile::mm80());
        const QByteArray job = PrinterService::job(r, config, true);
        rows = r.height();
        benchmark::DoNotOptimize(job.size());
    }
    state.counters["dot_rows"] = rows;
}
BENCHMARK(BM_RenderAndEncodeReceipt)->Unit(benchmark::kMillisecond);

// The same canvas, white, turned into a raster: what any receipt of this
// height costs before a single letter is laid out.
void BM_BlankCanvasBaseline(benchmark::State& state) {
    const int height = DocRasteriser().renderNow(receipt(), PaperProfile::mm80()).height();
    for (auto _ : state) {
        QImage canvas(576, height, QImage::Format_RGBA8888_Premultiplied);
        canvas.fill(Qt::white);
        const Raster r = Raster::fromRgba(
            canvas.constBits(), static_cast<std::size_t>(canvas.sizeInBytes()), 576, height);
        benchmark::DoNotOptimize(r.data());
    }
}
BENCHMARK(BM_BlankCanvasBaseline)->Unit(benchmark::kMillisecond);

// A printer on loopback that notes when the first byte of a job arrives.
struct FirstByte {
    QTcpServer server;
    bool arrived = false;
    FirstByte() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (s->readAll().size() > 0) {
                        arrived = true;
                    }
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    void wait() {
        while (!arrived) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
    }
};

void BM_ReceiptToFirstByte(benchmark::State& state) {
    FirstByte printer;
    PrinterConfig config;
    config.kind = PrinterKind::network;
    config.target = QStringLiteral("127.0.0.1");
    config.port = printer.server.serverPort();
    const PrinterService service;
    for (auto _ : state) {
        printer.arrived = false;
        auto printing = service.print(receipt(), config, true);
        printer.wait();
        QCoro::waitFor(std::move(printing));
    }
}
BENCHMARK(BM_ReceiptToFirstByte)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareSocketToFirstByte(benchmark::State& state) {
    FirstByte printer;
    for (auto _ : state) {
        printer.arrived = false;
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, printer.server.serverPort());
        socket.waitForConnected(6000);
        socket.write("\x1B", 1);
        socket.flush();
        printer.wait();
        socket.disconnectFromHost();
    }
}
BENCHMARK(BM_BareSocketToFirstByte)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    velora::app_fonts::registerAppFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
