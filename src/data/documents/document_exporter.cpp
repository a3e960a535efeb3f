/*
 * Turns print documents, reports and log text into files. Each export captures its inputs by value
 * in a job; run() sends the job to the global thread pool and awaits its Outcome. Inside the job,
 * attempt() builds the bytes, creates the folder, writes the file and converts exceptions into
 * failed results. Logging waits until the job is back, while progress travels separately through
 * ProgressRelay.
 */
#include "data/documents/document_exporter.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QMetaObject>
#include <QPromise>
#include <QStandardPaths>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "core/utils/atomic_file.h"
#include "core/utils/clock.h"
#include "core/utils/errors.h"
#include "core/utils/logger.h"
#include "data/documents/folder_revealer.h"
#include "data/documents/pdf_writer.h"
#include "data/documents/report_rasteriser.h"
#include "data/documents/xlsx_writer.h"

namespace velora {

namespace {

const Logger kDocumentExporterLog(QStringLiteral("export"));

// The stem ends at the first dot, so "con.tar.gz" is tested as "CON" and matches. "COM0" and
// "COM10" do not: the stem must be exactly four characters, the last from 1 to 9.
bool isReservedDeviceName(const QString& name) {
    // Windows opens a device for these stems whatever the extension.
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QStringList fixed = {"CON", "PRN", "AUX", "NUL"};
    if (fixed.contains(stem)) {
        return true;
    }
    return stem.size() == 4 &&
           (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT"))) &&
           stem[3] >= QLatin1Char('1') && stem[3] <= QLatin1Char('9');
}

// What the worker hands back: the result and the line to log on the
// caller's thread.
struct Outcome {
    ExportResult result;
    LogLevel level = LogLevel::Info;
    QString message;
    std::optional<QString> error;
};

// QPromise can only be moved, so sharing it keeps the lambda copyable, as a std::function
// requires. `fn` must not throw, since nothing here passes an exception on to the future;
// attempt() meets this by catching everything.
QFuture<Outcome> documentExporterOnWorker(std::function<Outcome()> fn) {
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, fn = std::move(fn)]() mutable {
        promise->addResult(fn());
        promise->finish();
    });
    return future;
}

// Carries a worker's progress to the thread that started the export: each
// step is posted to an object living there, which the last of the export and
// the worker lets go (deleted on its own thread). The worker posts its steps
// before it hands the result back, so they are heard before the result.
// Steps under a hundredth apart are not posted.
class ProgressRelay {
public:
    explicit ProgressRelay(DocumentExporter::Progress progress)
        : m_progress(progress ? std::make_shared<DocumentExporter::Progress>(std::move(progress))
                              : nullptr) {
        if (m_progress) {
            // A QObject belongs to the thread that creates it, so the relay must be built on the
            // thread that is to hear the steps, before the job is handed over. The last reference
            // may be dropped on the worker, where a plain delete would destroy the object away
            // from its own thread.
            m_context.reset(new QObject, [](QObject* o) { o->deleteLater(); });
        }
    }
    // What the worker calls; empty without a listener.
    std::function<void(double)> sink() const {
        if (!m_progress) {
            return {};
        }
        // Starts below zero so that a first step of 0.0 still passes. It is shared, so copies of
        // the returned function keep one common threshold.
        auto last = std::make_shared<double>(-1.0);
        return [context = m_context, progress = m_progress, last](double done) {
            done = std::clamp(done, 0.0, 1.0);
            // After 0.50, a step of 0.505 is dropped and 0.52 is posted; a step backwards is
            // dropped too. The second condition lets the end through when it is close: 1.0 after
            // 0.995 is posted, but a repeated 1.0 is not.
            if (done < *last + 0.01 && !(done >= 1.0 && *last < 1.0)) {
                return;
            }
            *last = done;
            // The queued call makes the listener run from the receiving thread's event loop, never
            // on the worker. It holds the listener itself, so a pending step does not depend on
            // the worker's copy.
            QMetaObject::invokeMethod(
                context.get(), [progress, done] { (*progress)(done); }, Qt::QueuedConnection);
        };
    }

private:
    std::shared_ptr<DocumentExporter::Progress> m_progress;
    std::shared_ptr<QObject> m_context;
};

struct Names {
    // "Export failed: " and "Export failed unexpectedly".
    QString prefix;
    QString unexpected;
};

// Runs `make` (which builds the bytes) and writes them; every failure becomes
// a failed result.
Outcome attempt(const std::function<QByteArray()>& make, const QString& folderPath,
                const QString& extension, const QString& label, const QString& stem,
                const Names& names) {
    try {
        // The bytes are built before the disk is touched, so a failed rendering leaves neither a
        // new folder nor a changed file.
        const QByteArray bytes = make();
        const QString fileName =
            DocumentExporter::safeFileName(stem) + QLatin1Char('.') + extension;
        // mkpath also succeeds when the folder already exists, so false means it really could not
        // be made.
        if (!QDir().mkpath(folderPath)) {
            throw FileSystemError(QStringLiteral("Could not create ") + folderPath);
        }
        const QString path = QDir(folderPath).filePath(fileName);
        writeFileAtomically(path, bytes);
        return {ExportResult::success(path, bytes.size()), LogLevel::Info,
                QStringLiteral("Exported ") + label + QStringLiteral(" to ") + path +
                    QStringLiteral(": ") + QString::number(bytes.size()) + QStringLiteral(" bytes"),
                std::nullopt};
    } catch (const FileSystemError& e) {
        // File trouble is logged as a warning, with its message in both the result and the log
        // line. Other exceptions are logged as severe, their text passed separately as the error.
        const QString message = QString::fromUtf8(e.what());
        return {ExportResult::failure(QStringLiteral("تعذّر حفظ الملف · ") + message),
                LogLevel::Warning, names.prefix + message, std::nullopt};
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        return {ExportResult::failure(text), LogLevel::Severe, names.unexpected, text};
    } catch (...) {
        // With this last handler nothing escapes the job, so the awaiting side gets a result even
        // for a thrown value that is no std::exception.
        const QString text = QStringLiteral("unknown error");
        return {ExportResult::failure(text), LogLevel::Severe, names.unexpected, text};
    }
}

// Up to the co_await this runs on the caller's thread; the logging follows once the outcome is in.
QCoro::Task<ExportResult> run(std::function<Outcome()> work) {
    QFuture<Outcome> future = documentExporterOnWorker(std::move(work));
    const Outcome outcome = co_await future;
    switch (outcome.level) {
        case LogLevel::Info:
            kDocumentExporterLog.info(outcome.message);
            break;
        case LogLevel::Warning:
            kDocumentExporterLog.warning(outcome.message);
            break;
        // Covers Severe, the one other level attempt() produces.
        default:
            kDocumentExporterLog.severe(outcome.message, outcome.error);
            break;
    }
    co_return outcome.result;
}

}  // namespace

QString DocumentExporter::safeFileName(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool illegal = u <= 0x1F || u == u'\\' || u == u'/' || u == u':' || u == u'*' ||
                             u == u'?' || u == u'"' || u == u'<' || u == u'>' || u == u'|';
        // One character replaces one character, so the length is kept: "a/b:c" becomes "a-b-c".
        out.append(illegal ? QChar(u'-') : c);
    }
    qsizetype from = 0;
    qsizetype to = out.size();
    // Trimming follows the replacement, so a leading tab has already become "-" and stays, while "
    // ..list. " is cut to "list".
    while (from < to && (out.at(from).isSpace() || out.at(from) == QLatin1Char('.'))) {
        ++from;
    }
    while (to > from && (out.at(to - 1).isSpace() || out.at(to - 1) == QLatin1Char('.'))) {
        --to;
    }
    out = out.mid(from, to - from);
    if (out.isEmpty()) {
        return QStringLiteral("document");
    }
    // Tested after trimming, because trimming can uncover a reserved name: " CON." becomes "CON".
    // The underscore goes before the first dot, giving "aux_.v2" for "aux.v2", or at the end when
    // there is no dot.
    if (isReservedDeviceName(out)) {
        const qsizetype dot = out.indexOf(QLatin1Char('.'));
        out.insert(dot < 0 ? out.size() : dot, QLatin1Char('_'));
    }
    return out;
}

QString DocumentExporter::folderPath(ExportFolder folder) const {
    QString root = m_documentsRoot.value_or(
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // An empty path tells the export jobs that no documents folder is known; they turn it into a
    // failed result.
    if (root.isEmpty()) {
        return {};
    }
    return QDir(root).filePath(QStringLiteral("Velora/") + folderName(folder));
}

QCoro::Task<ExportResult> DocumentExporter::pdf(PrintDoc doc, PaperProfile profile,
                                                ExportFolder folder, Progress progress) const {
    const QString dir = folderPath(folder);
    // A local copy lets the job capture the rasteriser without `this`, so the worker does not
    // reach into the exporter, which may be gone by then.
    const DocRasteriser rasteriser = m_rasteriser;
    ProgressRelay relay(std::move(progress));
    // Read before the job is queued, so the PDF carries the time of the request, not the time
    // rendering ended.
    const QDateTime createdAt = m_clock->now();
    std::function<Outcome()> work = [doc, profile, dir, rasteriser, createdAt,
                                     step = relay.sink()] {
        const auto make = [&] {
            // Thrown inside `make`, so that attempt() catches it and reports it like other file
            // trouble.
            if (dir.isEmpty()) {
                throw FileSystemError(QStringLiteral("No documents folder"));
            }
            const GreyscaleImage image = rasteriser.renderGreyscaleNow(doc, profile);
            if (step) {
                step(0.5);
            }
            QByteArray bytes = PdfWriter::fromGreyscale(image, 609, doc.name, createdAt);
            if (step) {
                // Sent once the bytes are ready, before the file is written. Only the result tells
                // whether the export succeeded.
                step(1.0);
            }
            return bytes;
        };
        return attempt(
            make, dir, QStringLiteral("pdf"), doc.name, doc.name,
            {QStringLiteral("Export failed: "), QStringLiteral("Export failed unexpectedly")});
    };
    ExportResult result = co_await run(std::move(work));
    co_return result;
}

QCoro::Task<ExportResult> DocumentExporter::report(ReportDoc doc, ReportFormat format,
                                                   Progress progress) const {
    const QString dir = folderPath(ExportFolder::reports);
    ProgressRelay relay(std::move(progress));
    std::function<Outcome()> work = [doc, format, dir, step = relay.sink()] {
        const auto make = [&] {
            if (dir.isEmpty()) {
                throw FileSystemError(QStringLiteral("No documents folder"));
            }
            // The sheet's rows are half the work of a workbook (its deflate
            // the other), the pages nine tenths of a PDF.
            if (format == ReportFormat::excel) {
                XlsxWriter::Progress rows;
                if (step) {
                    rows = [&step](qsizetype done, qsizetype total) {
                        // The lower bound of 1 prevents a division by zero when there are no rows.
                        // With 50 of 200 rows done the step is 0.125, and the rows together reach
                        // 0.5.
                        step(0.5 * static_cast<double>(done) /
                             static_cast<double>(std::max<qsizetype>(total, 1)));
                    };
                }
                QByteArray bytes = XlsxWriter::fromReport(doc, rows);
                if (step) {
                    step(1.0);
                }
                return bytes;
            }
            const ReportRasteriser rasteriser(doc.landscape ? PageProfile::a4Landscape()
                                                            : PageProfile::a4());
            ReportRasteriser::Progress pages;
            if (step) {
                // Pages half done give 0.45; the last tenth is left for assembling the PDF.
                pages = [&step](double done) { step(0.9 * done); };
            }
            QByteArray bytes =
                PdfWriter::fromRasters(rasteriser.renderNow(doc, pages), doc.generatedAt,
                                       doc.title + QStringLiteral(" — ") + doc.rangeLabel());
            if (step) {
                step(1.0);
            }
            return bytes;
        };
        // The title only labels the log line; the file takes its name from fileName(), which
        // attempt() still passes through safeFileName.
        return attempt(make, dir, reportFormatExtension(format), doc.title, doc.fileName(),
                       {QStringLiteral("Report export failed: "),
                        QStringLiteral("Report export failed unexpectedly")});
    };
    ExportResult result = co_await run(std::move(work));
    co_return result;
}

QCoro::Task<ExportResult> DocumentExporter::supportLog(QString text, QString stem) const {
    const QString dir = folderPath(ExportFolder::support);
    // The text is encoded on the worker as well. There is no progress relay here, so a caller
    // hears only the result.
    std::function<Outcome()> work = [text, stem, dir] {
        const auto make = [&] {
            if (dir.isEmpty()) {
                throw FileSystemError(QStringLiteral("No documents folder"));
            }
            return text.toUtf8();
        };
        return attempt(make, dir, QStringLiteral("txt"), QStringLiteral("support log"), stem,
                       {QStringLiteral("Support log export failed: "),
                        QStringLiteral("Support log export failed unexpectedly")});
    };
    ExportResult result = co_await run(std::move(work));
    co_return result;
}

QCoro::Task<> DocumentExporter::reveal(QString path) {
    // The local pointer keeps this revealer alive across the co_await, even if the current one is
    // replaced meanwhile. `path` is taken by value for the same reason: the log line needs it
    // after the wait.
    const std::shared_ptr<FolderRevealer> revealer = FolderRevealer::current();
    auto revealing = revealer->reveal(path);
    const std::optional<QString> error = co_await std::move(revealing);
    if (error) {
        kDocumentExporterLog.warning(QStringLiteral("Could not open the folder for ") + path +
                                     QStringLiteral(": ") + *error);
    }
}

}  // namespace velora
