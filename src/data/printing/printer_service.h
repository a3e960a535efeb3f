#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>

#include "data/printing/doc_rasteriser.h"
#include "data/printing/print_doc.h"
#include "data/printing/print_result.h"
#include "data/printing/printer_config.h"

namespace velora {

// Puts a PrintDoc on paper: rasterises it for the configured paper, wraps
// the raster in ESC/POS with the copies, the cut or feed after each copy and
// the optional drawer pulse, and sends the bytes through a new transport of
// the configuration. Never throws: every outcome is a PrintResult. Holds no
// mutable state, so calls may overlap (each is its own job).
class PrinterService {
public:
    static inline const QString kNotConfigured = QStringLiteral("لم يتم تعيين طابعة لهذا الجهاز");

    explicit PrinterService(DocRasteriser rasteriser = {}) : m_rasteriser(rasteriser) {}

    QCoro::Task<PrintResult> print(PrintDoc doc, PrinterConfig config,
                                   bool openDrawer = false) const;

    // Opens the cash drawer alone (ESC @, ESC p 0 25 25), for a cash sale
    // that prints no receipt. With the drawer pulse switched off it sends
    // nothing and succeeds.
    QCoro::Task<PrintResult> kickDrawer(PrinterConfig config) const;

    // The job's bytes for a raster: initialise, centre, the pulse when asked,
    // then per copy (1 to 3) the raster and a cut or a feed.
    static QByteArray job(const Raster& raster, const PrinterConfig& config, bool openDrawer);
    static int copiesOf(const PrinterConfig& config);

private:
    DocRasteriser m_rasteriser;
};

}  // namespace velora
