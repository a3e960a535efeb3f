// Printing at the counter: a 40-line Arabic receipt rasterised at 576 dots
// and encoded as ESC/POS (goal under 20 ms), against a bare QPainter drawing
// of the same lines in the same faces on a canvas of the same size,
// thresholded, packed and encoded the same way (what any receipt of these
// lines costs, without our layout); and a print call until the first byte
// reaches a loopback printer (goal under 200 ms), against a bare
// connect-and-write of one byte to the same printer.

#include <benchmark/benchmark.h>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHostAddress>
#include <QImage>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>

#include <cmath>
#include <variant>

#include "../tests/data/printing/sample_docs.h"
#include "data/printing/code128.h"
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

// The receipt's lines drawn one by one with QPainter::drawText in the faces
// the rasteriser uses (labels at the right edge, figures at the left, titles
// centred), the rules and bars filled, on a white canvas of the receipt's
// height; then thresholded and packed into the 1-bit raster and the job.
void paintBare(QPainter& p, const PrintDoc& doc, int paper) {
    constexpr int margin = 8;
    const qreal content = paper - 2 * margin;
    qreal y = 0;
    const auto line = [&](const QString& text, const QFont& font, int flags, qreal x, qreal width) {
        p.setFont(font);
        const qreal height = std::ceil(font.pixelSize() * 1.1);
        p.drawText(QRectF(x, y, width, height), flags | Qt::TextWordWrap, text);
        return height;
    };
    for (const PrintBlock& block : doc.blocks) {
        if (const auto* text = std::get_if<PrintText>(&block)) {
            const int align = text->align == PrintAlign::center ? Qt::AlignHCenter : Qt::AlignRight;
            y += line(text->text, DocRasteriser::textFace(fontDots(text->size, paper), text->bold),
                      align, margin, content) +
                 2;
        } else if (const auto* pair = std::get_if<PrintPair>(&block)) {
            const int dots = fontDots(pair->size, paper);
            line(pair->label, DocRasteriser::textFace(dots, pair->bold), Qt::AlignRight, margin,
                 content);
            y += line(pair->value, DocRasteriser::figureFace(dots, pair->bold), Qt::AlignLeft,
                      margin, content) +
                 2;
        } else if (const auto* rule = std::get_if<PrintRule>(&block)) {
            const qreal thickness = rule->heavy ? 3 : 1;
            p.fillRect(QRectF(margin, y + 4, content, thickness), Qt::black);
            y += 4 + thickness + 5;
        } else if (const auto* gap = std::get_if<PrintGap>(&block)) {
            y += gap->dots;
        } else if (const auto* barcode = std::get_if<PrintBarcode>(&block)) {
            qreal x = margin + 20;
            bool bar = true;
            for (const int w : Code128::widths(barcode->data)) {
                if (bar)
                    p.fillRect(QRectF(x, y, 2 * w, 70), Qt::black);
                x += 2 * w;
                bar = !bar;
            }
            y += 74;
            y += line(barcode->data,
                      DocRasteriser::figureFace(fontDots(PrintSize::fine, paper), false),
                      Qt::AlignHCenter, margin, content);
        } else if (const auto* signature = std::get_if<PrintSignature>(&block)) {
            const qreal height =
                line(signature->caption,
                     DocRasteriser::textFace(fontDots(PrintSize::body, paper), false),
                     Qt::AlignRight, margin, content);
            p.fillRect(QRectF(margin, y + height - 4, content / 2, 1), Qt::black);
            y += height + 4;
        }
    }
}

void BM_BarePainterBaseline(benchmark::State& state) {
    const int height = DocRasteriser().renderNow(receipt(), PaperProfile::mm80()).height();
    PrinterConfig config;
    for (auto _ : state) {
        QImage canvas(576, height, QImage::Format_RGBA8888_Premultiplied);
        canvas.fill(Qt::white);
        {
            QPainter p(&canvas);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setRenderHint(QPainter::TextAntialiasing, true);
            p.setLayoutDirection(Qt::RightToLeft);
            p.setPen(Qt::black);
            paintBare(p, receipt(), 576);
        }
        const Raster r = Raster::fromRgba(
            canvas.constBits(), static_cast<std::size_t>(canvas.sizeInBytes()), 576, height);
        const QByteArray job = PrinterService::job(r.trimBottom(), config, true);
        benchmark::DoNotOptimize(job.size());
    }
    state.counters["dot_rows"] = height;
}
BENCHMARK(BM_BarePainterBaseline)->Unit(benchmark::kMillisecond);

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
