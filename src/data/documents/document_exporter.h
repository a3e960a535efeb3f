#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

#include <functional>
#include <optional>

#include "data/documents/export_result.h"
#include "data/documents/report_doc.h"
#include "data/printing/doc_rasteriser.h"
#include "data/printing/paper_profile.h"
#include "data/printing/print_doc.h"

namespace velora {

class Clock;

// The one place where documents become files: a receipt or voucher as a
// one-page PDF, a report as PDF or XLSX, the support log as text. Files go to
// <documents>/Velora/<folder>/<safe name>.<extension>, replacing a file of
// that name, flushed to disk. Rendering and writing run on a worker thread.
// Nothing here throws: every failure is an ExportResult with an Arabic
// message, logged on "export".
class DocumentExporter {
public:
    // How far an export has come, from 0 to 1, heard now and then on the
    // thread that started the export (never after its result is in).
    using Progress = std::function<void(double)>;

    // `clock` dates the PDFs; `documentsRoot` stands in for the user's
    // documents folder (tests never write under the real one).
    explicit DocumentExporter(const Clock& clock,
                              std::optional<QString> documentsRoot = std::nullopt)
        : m_clock(&clock), m_documentsRoot(std::move(documentsRoot)) {}

    // Painted in grey at three times the printer's resolution, 609 dpi,
    // titled and named after the document.
    QCoro::Task<ExportResult> pdf(PrintDoc doc, PaperProfile profile, ExportFolder folder,
                                  Progress progress = {}) const;
    // XLSX, or A4 pages (landscape when the report asks) in a PDF; into
    // "reports", named by the report's file name.
    QCoro::Task<ExportResult> report(ReportDoc doc, ReportFormat format,
                                     Progress progress = {}) const;
    // The text as UTF-8 into "support".
    QCoro::Task<ExportResult> supportLog(QString text, QString stem) const;

    // A name every file system takes: \ / : * ? " < > | and control
    // characters become "-", blanks and dots are trimmed from both ends,
    // nothing left is "document", and a device name that Windows reserves
    // (CON, PRN, AUX, NUL, COM1–9, LPT1–9, whatever follows a dot) gets "_"
    // after its stem.
    static QString safeFileName(const QString& name);

    // Shows `path` in the file manager through FolderRevealer::current();
    // a manager that cannot be started is only logged.
    static QCoro::Task<> reveal(QString path);

    // <root>/Velora/<folder>.
    QString folderPath(ExportFolder folder) const;

private:
    const Clock* m_clock;
    std::optional<QString> m_documentsRoot;
    DocRasteriser m_rasteriser;
};

}  // namespace velora
