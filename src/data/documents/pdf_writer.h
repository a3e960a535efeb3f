#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "data/printing/raster.h"

namespace velora {

// Writes minimal PDF 1.4 files whose pages are one full-page image each: no
// text, no fonts (the rasterisers have drawn everything). Stateless; returns
// the file's bytes.
class PdfWriter {
public:
    // One page of an 8-bit grey image at `dpi` (609 for printable documents:
    // the 203-dpi printer raster drawn three times its size), created at
    // `createdAt`.
    static QByteArray fromGreyscale(const GreyscaleImage& image, double dpi, const QString& title,
                                    const QDateTime& createdAt);
    // One A4 page at 200 dpi per 1-bit raster, in order. Throws ArgumentError
    // "a PDF needs at least one page" for an empty list.
    static QByteArray fromRasters(const QList<Raster>& pages, const QDateTime& createdAt,
                                  const QString& title);

    // The pieces of the format, for tests.
    // Two decimals: 595.44.
    static QByteArray pt(double value);
    // A UTF-16BE hex string with its byte-order mark: "<FEFF0041>".
    static QByteArray text(const QString& value);
    // "(D:20250309143000+03'00')" in the instant's own offset.
    static QByteArray date(const QDateTime& instant);
};

}  // namespace velora
