// A 2,000-row report written as an XLSX workbook, against the bare cost of
// deflating the same worksheet text once (what any writer must at least pay),
// and a 20-page A4 raster report written as a PDF against deflating the same
// raster bytes.
#include <benchmark/benchmark.h>

#include <zlib.h>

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
        const qint64 amount = 1000 + (i * 7919) % 250000;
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
    uLongf bound = compressBound(uLong(text.size()));
    QByteArray out(qsizetype(bound), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef*>(out.data()), &bound,
              reinterpret_cast<const Bytef*>(text.constData()), uLong(text.size()), 9);
    benchmark::DoNotOptimize(out.data());
}

void BM_Xlsx2000Rows(benchmark::State& state) {
    const ReportDoc doc = report(2000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(XlsxWriter::fromReport(doc));
    }
}
BENCHMARK(BM_Xlsx2000Rows)->Unit(benchmark::kMillisecond);

void BM_BareDeflateOfTheSheet(benchmark::State& state) {
    const QByteArray sheet = XlsxWriter::parts(report(2000)).last().content.toUtf8();
    for (auto _ : state) {
        deflateOnce(sheet);
    }
}
BENCHMARK(BM_BareDeflateOfTheSheet)->Unit(benchmark::kMillisecond);

QList<Raster> pages(int count) {
    QList<Raster> out;
    for (int p = 0; p < count; ++p) {
        Raster r = Raster::blank(1654, 2339);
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
        const QList<Raster> rasters = rasteriser.renderNow(doc);
        benchmark::DoNotOptimize(PdfWriter::fromRasters(rasters, doc.generatedAt, doc.title));
        state.counters["pages"] = double(rasters.size());
    }
}
// Wall time: the pages are compressed on several threads.
BENCHMARK(BM_Report2000RowsToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareBlankPagesOfTheSameCount(benchmark::State& state) {
    const int count = int(ReportRasteriser().paginate(report(2000)).size());
    for (auto _ : state) {
        for (int p = 0; p < count; ++p) {
            QImage canvas(1654, 2339, QImage::Format_RGBA8888_Premultiplied);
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    velora::app_fonts::registerAppFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
