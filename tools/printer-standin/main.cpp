// velora-printer-standin [--port N] [--out DIR]
//
// Listens on 127.0.0.1 (port 9100 unless told otherwise). Every connection is
// one job: when the sender closes it, the bytes are kept as job-N.bin and each
// copy of the job is written as job-N-copy-K.png in DIR (the current folder
// by default). A job that is not what the program sends is reported and kept
// as bytes only.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>
#include <cstring>

#include "esc_pos_decoder.h"

namespace {

QImage imageOf(const velora::Raster& r) {
    QImage image(r.width(), r.height(), QImage::Format_Mono);
    // A set bit is a printed dot, so index 1 is black and index 0 the white paper.
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    for (int y = 0; y < r.height(); ++y) {
        // Rows are copied one by one because QImage pads each line to a multiple of four bytes: a
        // 100-dot line takes 16 bytes there, though 13 would hold its dots.
        std::memcpy(image.scanLine(y), r.data() + static_cast<std::size_t>(y) * r.bytesPerRow(),
                    static_cast<std::size_t>(r.bytesPerRow()));
    }
    return image;
}

// Writes the raw bytes before decoding them, so a job the decoder rejects by throwing still leaves
// its .bin file behind for inspection.
void save(const QDir& out, int number, const QByteArray& bytes) {
    const QString stem = QStringLiteral("job-%1").arg(number);
    QFile raw(out.filePath(stem + QStringLiteral(".bin")));
    if (raw.open(QIODevice::WriteOnly)) {
        raw.write(bytes);
    }
    try {
        const auto job = velora::testing::EscPosDecoder::decode(bytes);
        for (std::size_t k = 0; k < job.copies.size(); ++k) {
            const QString png = out.filePath(stem + QStringLiteral("-copy-%1.png").arg(k + 1));
            imageOf(job.copies[k].raster).save(png);
        }
        std::printf("job %d: %lld bytes, %zu copies, %d dot rows, %s, %s\n", number,
                    static_cast<long long>(bytes.size()), job.copies.size(),
                    job.copies.front().raster.height(), job.copies.front().cut ? "cut" : "fed",
                    job.kick ? "drawer opened" : "drawer closed");
    } catch (const std::exception& e) {
        std::printf("job %d: %lld bytes, not a receipt job: %s\n", number,
                    static_cast<long long>(bytes.size()), e.what());
    }
    // Output to a pipe or file is buffered in blocks; without the flush a reader would not see the
    // line while the program keeps running.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("TCP port"),
                                        QStringLiteral("N"), QStringLiteral("9100"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("output folder"),
                                       QStringLiteral("DIR"), QStringLiteral("."));
    parser.addOption(portOption);
    parser.addOption(outOption);
    parser.process(app);

    QDir out(parser.value(outOption));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out.path()));
        return 1;
    }
    QTcpServer server;
    // Port 0 lets the system pick a free port, and toUShort() also yields 0 for text that is no
    // valid port number. The line printed below therefore asks the server for the port in use.
    if (!server.listen(QHostAddress::LocalHost, parser.value(portOption).toUShort())) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    std::printf("printer stand-in on 127.0.0.1:%u, writing to %s\n", server.serverPort(),
                qPrintable(out.absolutePath()));
    std::fflush(stdout);

    int jobs = 0;
    // Capturing by reference works because server, out and jobs live in main() until exec()
    // returns.
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        // One signal may stand for several waiting connections, so the queue is drained until it
        // gives null.
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            // Both handlers below share this buffer after the lambda has returned, hence the heap;
            // the disconnected handler frees it.
            auto* bytes = new QByteArray;
            // Numbers follow the order of connection, not of completion: job 2 is saved before job
            // 1 if its sender closes first.
            const int number = ++jobs;
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [socket, bytes] { *bytes += socket->readAll(); });
            // Picks up what is still unread before saving, since the end of the connection is the
            // only mark of the end of a job.
            QObject::connect(socket, &QTcpSocket::disconnected, socket,
                             [socket, bytes, number, out] {
                                 *bytes += socket->readAll();
                                 save(out, number, *bytes);
                                 delete bytes;
                                 // The socket is still emitting its own signal here, so its
                                 // deletion waits for the event loop.
                                 socket->deleteLater();
                             });
        }
    });
    return app.exec();
}
