#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include <functional>

#include "data/documents/report_doc.h"
#include "data/printing/raster.h"

namespace velora {

// An A4 page in pixels.
struct PageProfile {
    QString name;
    int width = 0;
    int height = 0;
    int dpi = 200;
    int margin = 94;

    int contentWidth() const { return width - 2 * margin; }

    static PageProfile a4() { return {QStringLiteral("A4"), 1654, 2339, 200, 94}; }
    static PageProfile a4Landscape() {
        return {QStringLiteral("A4 landscape"), 2339, 1654, 200, 94};
    }
    bool operator==(const PageProfile&) const = default;
};

// Lays a report out on pages and paints each into a 1-bit raster for the PDF
// writer: column widths from the weights, right-to-left column order, cells
// of at most two lines ending in "…", a title block on page 1 and a running
// head after it, the header row on every page, the totals row, and a footer
// with the page number. Every paragraph is laid out once and its measured
// height drives the page breaks.
class ReportRasteriser {
public:
    explicit ReportRasteriser(PageProfile page = PageProfile::a4()) : m_page(std::move(page)) {}

    const PageProfile& page() const { return m_page; }

    // At least one page. A page whose painting gives no pixels fails the
    // whole render with StateError "offscreen report canvas produced no
    // pixels".
    QCoro::Task<QList<Raster>> render(ReportDoc doc) const;
    // `progress`, when given, hears how much of the work is done (0 to 1:
    // laying the rows out, then painting the pages) on the rendering thread.
    using Progress = std::function<void(double)>;
    QList<Raster> renderNow(const ReportDoc& doc, const Progress& progress = {}) const;

    // The widths of the columns (weight × content width ÷ total weight).
    QList<qreal> columnWidths(const QList<ReportColumn>& columns) const;
    // 137, 166 with a note, and 92 more with summary figures.
    static int titleBlockHeight(const ReportDoc& doc);
    // Which rows go on which page: for each page, the indexes of its rows
    // (the totals row is index rows.size()).
    QList<QList<int>> paginate(const ReportDoc& doc) const;

private:
    PageProfile m_page;
};

}  // namespace velora
