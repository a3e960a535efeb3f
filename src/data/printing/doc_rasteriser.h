#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

#include "data/printing/paper_profile.h"
#include "data/printing/print_doc.h"
#include "data/printing/raster.h"

namespace velora {

// Lays a PrintDoc out for the width of a paper and paints it off screen, one
// canvas pixel per printer dot: a 1-bit Raster for the printer, or an 8-bit
// image at three times the resolution for PDF. Qt's text layout shapes every
// letter before it reaches the paper. Stateless; one constant instance
// serves everybody.
class DocRasteriser {
public:
    enum class Direction { leftToRight, rightToLeft };

    // Right to left when the text holds a Hebrew, Arabic or Thaana letter.
    static Direction directionOf(const QString& text);

    // As wide as the paper, cut below the last black row. Fails with
    // StateError "offscreen receipt canvas produced no pixels" when painting
    // gives no image.
    QCoro::Task<Raster> render(PrintDoc doc, PaperProfile profile) const;
    QCoro::Task<GreyscaleImage> renderGreyscale(PrintDoc doc, PaperProfile profile) const;

    // The same work done at once, for callers already off the event loop's
    // critical path (the printer service, benchmarks).
    Raster renderNow(const PrintDoc& doc, const PaperProfile& profile) const;
    GreyscaleImage renderGreyscaleNow(const PrintDoc& doc, const PaperProfile& profile) const;

    // The two type faces of paper documents at a size in dots.
    static QFont textFace(int dots, bool bold);
    static QFont figureFace(int dots, bool bold);
};

}  // namespace velora
