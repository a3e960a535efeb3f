// A 2,000- and a 10,000-row report written as an XLSX workbook, against a
// minimal writer of the same rows (the worksheet text appended to one
// string, then deflated once: what any writer must at least pay) and the bare
// deflate of the finished worksheet; and a 20-page A4 raster report written
// as a PDF against deflating the same raster bytes.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <string>

#include <QGuiApplication>
#include <QImage>

#include "data/documents/report_rasteriser.h"
#include "kit/theme/app_fonts.h"

#include "data/documents/pdf_writer.h"
#include "data/documents/report_doc.h"
#include "data/documents/xlsx_writer.h"
#include "data/printing/raster.h"

namespace {

using namespace velora;

// Builds the same report for a given row count on each call, dates included, so two benchmarks at
// the same size get identical input and their times can be compared.
ReportDoc report(int rows) {
    ReportDoc doc;
    doc.title = QStringLiteral("سجل الفواتير");
    doc.slug = "invoices";
    doc.pharmacyName = QStringLiteral("صيدلية النور");
    doc.range = ReportRange::month;
    doc.window = {"2025-03-01", "2025-03-31"};
    doc.generatedAt = QDateTime(QDate(2025, 3, 31), QTime(22, 0));
    doc.columns = {{"رقم", 5, false, true, false},    {"النوع", 3, false, false, false},
                   {"الطرف", 6, false, false, false}, {"التاريخ", 4, false, true, false},
                   {"المواد", 2, true, false, true},  {"المبلغ", 4, true, false, true},
                   {"المدفوع", 4, true, false, true}, {"المتبقي", 4, true, false, true}};
    for (int i = 0; i < rows; ++i) {
        // The multiplier spreads amounts over 1000 to 250999 without a random source: row 0 gets
        // 1000, row 1 gets 8919, and row 32 wraps (253408 % 250000) to 4408. The product is int
        // arithmetic, which holds up to row 271181.
        const qint64 amount = 1000 + (i * 7919) % 250000;
        // Cells follow the order of doc.columns. Text cells leave the amount empty, while numeric
        // ones leave the text empty. The last cell's 0 is a present amount, so appendBareCell
        // writes it as a number.
        doc.rows.append(
            QList<ReportCell>{{QStringLiteral("S-%1").arg(i, 6, 10, QLatin1Char('0')), {}, {}},
                              {QStringLiteral("بيع"), {}, {}},
                              {QStringLiteral("زبون نقدي"), {}, {}},
                              {"2025-03-15", {}, {}},
                              {"", i % 9 + 1, {}},
                              {"", amount, {}},
                              {"", amount, {}},
                              {"", 0, {}}});
    }
    return doc;
}

void deflateOnce(const QByteArray& text) {
    // compressBound gives the worst-case size, so a single compress2 call has room to finish.
    // compress2 then overwrites bound with the length it produced.
    uLongf bound = compressBound(uLong(text.size()));
    QByteArray out(qsizetype(bound), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef*>(out.data()), &bound,
              reinterpret_cast<const Bytef*>(text.constData()), uLong(text.size()), 9);
    benchmark::DoNotOptimize(out.data());
}

void BM_Xlsx(benchmark::State& state) {
    // The report is built ahead of the loop, so its cost stays out of the timing.
    const ReportDoc doc = report(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(XlsxWriter::fromReport(doc));
    }
}
BENCHMARK(BM_Xlsx)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The least a writer of these rows does: each cell's markup and text
// appended to one string, then one raw deflate at level 9.
void appendBareCell(std::string& out, const std::string& ref, const ReportCell& cell,
                    const ReportColumn& column) {
    out += "<c r=\"";
    out += ref;
    // A numeric column alone is not enough: a cell without an amount falls through to the inline
    // string form. The quote that opens either suffix closes the r attribute, giving for example
    // <c r="E6" s="2"><v>1</v></c> for the first row's count.
    if (column.numeric && cell.amount) {
        out += "\" s=\"2\"><v>";
        out += std::to_string(*cell.amount);
        out += "</v></c>";
        return;
    }
    out += "\" s=\"0\" t=\"inlineStr\"><is><t xml:space=\"preserve\">";
    out += cell.text.toStdString();
    out += "</t></is></c>";
}

QByteArray bareWriter(const ReportDoc& doc) {
    std::string sheet = "<worksheet><sheetData>";
    // Row numbers start at 6, so the first cell is A6 and the last row of a 2,000-row report is
    // 2005.
    int r = 6;
    for (const auto& row : doc.rows) {
        const std::string number = std::to_string(r++);
        sheet += "<row r=\"" + number + "\">";
        for (int k = 0; k < row.size() && k < doc.columns.size(); ++k) {
            // One letter covers columns A to Z only; the eight columns here reach H. A report
            // wider than 26 columns would need two-letter references.
            appendBareCell(sheet, std::string(1, char('A' + k)) + number, row[k], doc.columns[k]);
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    z_stream zs{};
    // Negative window bits ask zlib for a raw stream with a 32 KB window and neither header nor
    // checksum, the form a ZIP entry holds.
    deflateInit2(&zs, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound depends on the settings made by deflateInit2, so it has to come after it. With
    // that much room, one deflate call with Z_FINISH can take the whole sheet.
    QByteArray out(qsizetype(deflateBound(&zs, uLong(sheet.size()))), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(sheet.data());
    zs.avail_in = uInt(sheet.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    // The buffer was sized for the worst case, so it is cut to the bytes written.
    out.truncate(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return out;
}

void BM_BareMinimalWriter(benchmark::State& state) {
    const ReportDoc doc = report(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(bareWriter(doc));
    }
}
BENCHMARK(BM_BareMinimalWriter)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_BareDeflateOfTheSheet(benchmark::State& state) {
    // Takes the last part as the worksheet, so this baseline depends on the order in which parts()
    // returns them.
    const QByteArray sheet = XlsxWriter::parts(report(int(state.range(0)))).last().content;
    for (auto _ : state) {
        deflateOnce(sheet);
    }
}
BENCHMARK(BM_BareDeflateOfTheSheet)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

QList<Raster> pages(int count) {
    QList<Raster> out;
    for (int p = 0; p < count; ++p) {
        Raster r = Raster::blank(1654, 2339);
        // Sets 57 rows of 460 dots, 26,220 in all or about 0.7% of the page, so the pages are
        // sparse but not blank. Every page is identical.
        for (int y = 100; y < 2200; y += 37) {
            for (int x = 120; x < 1500; x += 3) {
                r.setDot(x, y, true);
            }
        }
        out << r;
    }
    return out;
}

void BM_Pdf20Pages(benchmark::State& state) {
    const QList<Raster> rasters = pages(20);
    const QDateTime at(QDate(2025, 3, 31), QTime(22, 0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(PdfWriter::fromRasters(rasters, at, QStringLiteral("سجل")));
    }
}
BENCHMARK(BM_Pdf20Pages)->Unit(benchmark::kMillisecond);

void BM_BareDeflateOf20Pages(benchmark::State& state) {
    const QList<Raster> rasters = pages(20);
    for (auto _ : state) {
        for (const auto& r : rasters) {
            // fromRawData wraps the raster's bytes without copying them, so only the compression
            // is timed; the raster must outlive the call.
            deflateOnce(QByteArray::fromRawData(reinterpret_cast<const char*>(r.data()),
                                                qsizetype(r.size())));
        }
    }
}
BENCHMARK(BM_BareDeflateOf20Pages)->Unit(benchmark::kMillisecond);

// The whole road of a 2,000-row report to PDF: layout, painting every A4 page,
// thresholding and the PDF; against painting the same number of blank pages
// and deflating their rasters (what any full-page image PDF must at least
// pay).
void BM_Report2000RowsToPdf(benchmark::State& state) {
    const ReportDoc doc = report(2000);
    const ReportRasteriser rasteriser;
    for (auto _ : state) {
        // Rendering stays inside the loop because layout and painting are part of what is
        // measured.
        const QList<Raster> rasters = rasteriser.renderNow(doc);
        benchmark::DoNotOptimize(PdfWriter::fromRasters(rasters, doc.generatedAt, doc.title));
        state.counters["pages"] = double(rasters.size());
    }
}
// Wall time: the pages are compressed on several threads.
BENCHMARK(BM_Report2000RowsToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareBlankPagesOfTheSameCount(benchmark::State& state) {
    // The page count comes from paginating the same 2,000-row report, once and untimed, so both
    // benchmarks handle equally many pages.
    const int count = int(ReportRasteriser().paginate(report(2000)).size());
    for (auto _ : state) {
        for (int p = 0; p < count; ++p) {
            QImage canvas(1654, 2339, QImage::Format_RGBA8888_Premultiplied);
            // A new QImage holds uninitialised pixels, so the fill is what makes the page blank.
            canvas.fill(Qt::white);
            const Raster r = Raster::fromRgba(canvas.constBits(), size_t(canvas.sizeInBytes()),
                                              canvas.width(), canvas.height());
            deflateOnce(QByteArray::fromRawData(reinterpret_cast<const char*>(r.data()),
                                                qsizetype(r.size())));
        }
    }
    state.counters["pages"] = count;
}
BENCHMARK(BM_BareBlankPagesOfTheSameCount)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Qt reads the platform name while the application object is constructed, so this must come
    // first; offscreen lets the painting run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Fonts need the application object to exist, and must be in place before any benchmark lays
    // out or paints a report.
    velora::app_fonts::registerAppFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
