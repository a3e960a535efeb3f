/*
 * Builds a whole PDF in memory as a list of objects, each page being one compressed image scaled
 * to fill it. Both entry points push the catalog, the page tree, then page, content and image for
 * each page, and the info dictionary last. The function assemble numbers the objects by their
 * position and adds the cross-reference table. References inside the objects are written as plain
 * numbers, so the push order and those numbers must change together.
 */
#include "data/documents/pdf_writer.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "data/printing/argument_error.h"

namespace velora {

namespace {

// zlib format (header, deflate, Adler-32) at level 9: what FlateDecode reads.
QByteArray flate(const std::uint8_t* data, std::size_t size) {
    // compressBound gives the worst-case size, so the buffer cannot be too small. compress2 then
    // overwrites the variable with the length really written, which is what truncate uses.
    uLongf bound = compressBound(static_cast<uLong>(size));
    QByteArray out(static_cast<qsizetype>(bound), Qt::Uninitialized);
    const int rc =
        compress2(reinterpret_cast<Bytef*>(out.data()), &bound, data, static_cast<uLong>(size), 9);
    if (rc != Z_OK) {
        throw std::runtime_error("zlib compress2 failed");
    }
    out.truncate(static_cast<qsizetype>(bound));
    return out;
}

// Each page's raster compressed, in page order. The pages are compressed side
// by side on a few threads (deflate at level 9 is most of the cost of a long
// report); the bytes are the same as one after another.
std::vector<QByteArray> flatePages(const QList<Raster>& pages) {
    const std::size_t count = static_cast<std::size_t>(pages.size());
    std::vector<QByteArray> out(count);
    // hardware_concurrency may return 0 when it cannot tell, hence the floor of 1. There are never
    // more threads than pages: 3 pages on 8 cores use 3.
    const std::size_t threads =
        std::min<std::size_t>(count, std::max(1u, std::thread::hardware_concurrency()));
    std::atomic<std::size_t> next{0};
    std::mutex failed;
    std::exception_ptr failure;
    auto work = [&] {
        // The atomic increment hands each index to one thread only. As the vector already has its
        // full size, the threads write to different elements and need no lock.
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                out[i] = flate(pages[static_cast<qsizetype>(i)].data(),
                               pages[static_cast<qsizetype>(i)].size());
            } catch (...) {
                // An exception that left a thread's function would end the program, so it is kept
                // for the calling thread. The loop goes on with the remaining pages, and when
                // several fail the last one stored is thrown.
                std::lock_guard lock(failed);
                failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> helpers;
    // Starts at 1 because the calling thread works too: 4 threads are 3 helpers and the direct
    // call below.
    for (std::size_t t = 1; t < threads; ++t) {
        helpers.emplace_back(work);
    }
    work();
    for (auto& h : helpers) {
        // The helpers use this function's locals by reference, so they must have ended before it
        // returns or rethrows.
        h.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return out;
}

QByteArray pdfWriterNum(long long n) {
    return QByteArray::number(n);
}

// The dictionary must already carry a /Length equal to the size of the data. The line break before
// endstream is not counted in it.
QByteArray stream(const QByteArray& dictionary, const QByteArray& data) {
    QByteArray out;
    out.reserve(dictionary.size() + data.size() + 24);
    out += dictionary;
    out += "\nstream\n";
    out += data;
    out += "\nendstream";
    return out;
}

QByteArray contentStream(const QByteArray& w, const QByteArray& h) {
    // PDF draws an image into a unit square, so the cm matrix stretches it to w by h points, the
    // whole page. The q and Q pair saves and restores the graphics state around it.
    const QByteArray data = "q\n" + w + " 0 0 " + h + " 0 0 cm\n/Im0 Do\nQ\n";
    return stream("<< /Length " + pdfWriterNum(data.size()) + " >>", data);
}

QByteArray info(const QString& title, const QDateTime& created) {
    return "<< /Title " + PdfWriter::text(title) + " /Producer " +
           PdfWriter::text(QStringLiteral("Velora")) + " /CreationDate " +
           PdfWriter::date(created) + " >>";
}

QByteArray assemble(const std::vector<QByteArray>& objects) {
    // Only an estimate of the capacity, to spare reallocations; the output does not depend on it.
    qsizetype total = 64;
    for (const auto& o : objects) {
        total += o.size() + 40;
    }
    QByteArray out;
    out.reserve(total + 20 * qsizetype(objects.size()) + 128);
    out += "%PDF-1.4\n";
    const char marker[] = {char(37), char(226), char(227), char(207), char(211), char(10)};
    // The array has no terminating zero, so its length is passed along.
    out.append(marker, sizeof marker);
    std::vector<qsizetype> offsets;
    offsets.reserve(objects.size());
    for (std::size_t k = 0; k < objects.size(); ++k) {
        // Taken before the object's own header is written, because the table must point at the
        // first digit of "1 0 obj".
        offsets.push_back(out.size());
        out += pdfWriterNum(qsizetype(k + 1)) + " 0 obj\n";
        out += objects[k];
        out += "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // The count includes the free entry 0: six objects give "0 7".
    out += "xref\n0 " + pdfWriterNum(qsizetype(objects.size() + 1)) + "\n";
    out += "0000000000 65535 f \n";
    for (const qsizetype offset : offsets) {
        // The format wants entries of exactly 20 bytes, which the padding and the space before the
        // line break provide. The first object starts after 9 + 6 bytes, so its entry begins
        // 0000000015.
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    // The root is taken to be object 1 and the info dictionary the last one, so a list passed in
    // must begin and end with them.
    out += "trailer\n<< /Size " + pdfWriterNum(qsizetype(objects.size() + 1)) +
           " /Root 1 0 R /Info " + pdfWriterNum(qsizetype(objects.size())) +
           " 0 R >>\nstartxref\n" + pdfWriterNum(xref) + "\n%%EOF\n";
    return out;
}

// Points at object 2, so the page tree must be pushed directly after the catalog.
const QByteArray kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";

}  // namespace

QByteArray PdfWriter::pt(double value) {
    return QByteArray::number(value, 'f', 2);
}

QByteArray PdfWriter::text(const QString& value) {
    QByteArray out = "<FEFF";
    // Goes through UTF-16 code units, so a character beyond the basic plane comes out as its
    // surrogate pair, eight digits in all.
    for (const QChar unit : value) {
        out += QByteArray::number(unit.unicode(), 16).toUpper().rightJustified(4, '0');
    }
    out += ">";
    return out;
}

QByteArray PdfWriter::date(const QDateTime& instant) {
    const int offset = instant.offsetFromUtc();
    const QDateTime local = instant.toOffsetFromUtc(offset);
    // The sign is written separately, so hours and minutes come from the absolute value: an offset
    // of -12600 seconds is 210 minutes and gives -03'30'.
    const int magnitude = std::abs(offset) / 60;
    return "(D:" + local.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
           (offset >= 0 ? "+" : "-") + QByteArray::number(magnitude / 60).rightJustified(2, '0') +
           "'" + QByteArray::number(magnitude % 60).rightJustified(2, '0') + "')";
}

QByteArray PdfWriter::fromGreyscale(const GreyscaleImage& image, double dpi, const QString& title,
                                    const QDateTime& createdAt) {
    // A PDF point is 1/72 inch, so 1827 pixels at 609 dpi make 216.00 points.
    const QByteArray w = pt(image.width() * 72.0 / dpi);
    const QByteArray h = pt(image.height() * 72.0 / dpi);
    const QByteArray pixels = flate(image.pixels(), image.size());
    // The numbers used in the references are 1 catalog, 2 page tree, 3 page, 4 content, 5 image
    // and 6 info.
    std::vector<QByteArray> objects;
    objects.push_back(kCatalog);
    objects.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h +
                      "] /Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>");
    objects.push_back(contentStream(w, h));
    objects.push_back(
        stream("<< /Type /XObject /Subtype /Image /Width " + pdfWriterNum(image.width()) +
                   " /Height " + pdfWriterNum(image.height()) +
                   " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode "
                   "/Length " +
                   pdfWriterNum(pixels.size()) + " >>",
               pixels));
    objects.push_back(info(title, createdAt));
    return assemble(objects);
}

QByteArray PdfWriter::fromRasters(const QList<Raster>& pages, const QDateTime& createdAt,
                                  const QString& title) {
    if (pages.isEmpty()) {
        throw ArgumentError(QStringLiteral("pages"),
                            QStringLiteral("a PDF needs at least one page"));
    }
    std::vector<QByteArray> objects;
    objects.push_back(kCatalog);
    QByteArray kids;
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            kids += ' ';
        }
        // After the two fixed objects, page i takes 3i+3 for the page, 3i+4 for its content and
        // 3i+5 for its image. The second page, i = 1, has 6, 7 and 8.
        kids += pdfWriterNum(3 * i + 3) + " 0 R";
    }
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + pdfWriterNum(pages.size()) +
                      " >>");
    const std::vector<QByteArray> compressed = flatePages(pages);
    for (int i = 0; i < pages.size(); ++i) {
        const Raster& r = pages[i];
        // The resolution is fixed, so the page size follows from the pixels alone: a width of 1654
        // gives 595.44 points.
        const QByteArray w = pt(r.width() * 72.0 / 200.0);
        const QByteArray h = pt(r.height() * 72.0 / 200.0);
        const QByteArray& data = compressed[static_cast<std::size_t>(i)];
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h +
                          "] /Resources << /XObject << /Im0 " + pdfWriterNum(3 * i + 5) +
                          " 0 R >> >> /Contents " + pdfWriterNum(3 * i + 4) + " 0 R >>");
        objects.push_back(contentStream(w, h));
        // In DeviceGray a 1 is white. /Decode [1 0] turns that round so that a set bit shows
        // black; without it the page would appear as a negative.
        objects.push_back(stream("<< /Type /XObject /Subtype /Image /Width " +
                                     pdfWriterNum(r.width()) + " /Height " +
                                     pdfWriterNum(r.height()) +
                                     " /ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0] "
                                     "/Filter /FlateDecode /Length " +
                                     pdfWriterNum(data.size()) + " >>",
                                 data));
    }
    objects.push_back(info(title, createdAt));
    return assemble(objects);
}

}  // namespace velora
