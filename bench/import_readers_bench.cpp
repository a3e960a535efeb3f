// Reading a product list of 20,000 rows and 17 columns: the XLSX reader
// against a bare raw inflate of the same parts plus one plain pass over their
// decoded text counting "<" (what any reader of the file pays before it
// looks at a tag; goal within 3×), and the CSV reader against a bare decode
// and split of the same text on line breaks and commas into cell texts (goal
// within 2×).

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <QDateTime>
#include <QList>
#include <QString>

#include "data/documents/csv_reader.h"
#include "data/documents/xlsx_reader.h"
#include "data/documents/xlsx_writer.h"

namespace {

using namespace velora;

constexpr int kRows = 20'000;
constexpr int kColumns = 17;

QString cellValue(int r, int c) {
    switch (c) {
        case 0:
            return QStringLiteral("باراسيتامول %1 ملغ").arg(r);
        case 1:
            return QString::number(6291041500000LL + r);
        case 2:
            return QString::number(1000 + (r % 97) * 250);
        case 3:
            return QStringLiteral("مسكنات");
        default:
            return QStringLiteral("قيمة %1").arg(c);
    }
}

QList<XlsxWriter::Entry> workbookParts() {
    QString sheet = QStringLiteral("<?xml version=\"1.0\"?><worksheet><sheetData>");
    for (int r = 0; r < kRows; ++r) {
        sheet += QStringLiteral("<row r=\"%1\">").arg(r + 1);
        for (int c = 0; c < kColumns; ++c) {
            const QString ref = XlsxWriter::columnLetters(c + 1) + QString::number(r + 1);
            if (c == 1 || c == 2) {
                sheet += "<c r=\"" + ref + "\"><v>" + cellValue(r, c) + "</v></c>";
            } else {
                sheet += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" +
                         XlsxWriter::escape(cellValue(r, c)) + "</t></is></c>";
            }
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    return {
        {"xl/workbook.xml",
         R"(<workbook xmlns:r="r"><sheets><sheet name="a" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)"},
        {"xl/worksheets/sheet1.xml", sheet.toUtf8()},
    };
}

const QByteArray& workbook() {
    static const QByteArray bytes =
        XlsxWriter::zip(workbookParts(), QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    return bytes;
}

void BM_XlsxReader(benchmark::State& state) {
    for (auto _ : state) {
        const TextRows rows = XlsxReader::firstSheet(workbook());
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(BM_XlsxReader)->Unit(benchmark::kMillisecond);

// The parts' raw deflate streams are found by their local headers (the
// writer's own layout, no directory walk), inflated, decoded to text and
// scanned once for "<".
void BM_BareInflateAndScan(benchmark::State& state) {
    const QByteArray& bytes = workbook();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto le = [&](qsizetype at, int n) {
        unsigned v = 0;
        for (int i = n - 1; i >= 0; --i) {
            v = (v << 8) | data[at + i];
        }
        return v;
    };
    for (auto _ : state) {
        qsizetype at = 0;
        qsizetype tags = 0;
        while (le(at, 4) == 0x04034b50) {
            const unsigned compressed = le(at + 18, 4);
            const unsigned size = le(at + 22, 4);
            const qsizetype start = at + 30 + le(at + 26, 2) + le(at + 28, 2);
            QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
            z_stream zs{};
            inflateInit2(&zs, -15);
            zs.next_in = const_cast<Bytef*>(data + start);
            zs.avail_in = compressed;
            zs.next_out = reinterpret_cast<Bytef*>(out.data());
            zs.avail_out = size;
            inflate(&zs, Z_FINISH);
            inflateEnd(&zs);
            const QString text = QString::fromUtf8(out);
            for (const QChar c : text) {
                tags += c == u'<';
            }
            at = start + compressed;
        }
        benchmark::DoNotOptimize(tags);
    }
}
BENCHMARK(BM_BareInflateAndScan)->Unit(benchmark::kMillisecond);

const QByteArray& csv() {
    static const QByteArray bytes = [] {
        QString text;
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                if (c > 0) {
                    text += u',';
                }
                text += cellValue(r, c);
            }
            text += "\r\n";
        }
        return text.toUtf8();
    }();
    return bytes;
}

void BM_CsvReader(benchmark::State& state) {
    for (auto _ : state) {
        const TextRows rows = CsvReader::rows(csv());
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(BM_CsvReader)->Unit(benchmark::kMillisecond);

void BM_BareSplit(benchmark::State& state) {
    for (auto _ : state) {
        const QString text = QString::fromUtf8(csv());
        QList<QList<QString>> rows;
        QList<QString> row;
        qsizetype start = 0;
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = text[i];
            if (c == u',' || c == u'\n' || c == u'\r') {
                row.append(text.mid(start, i - start));
                start = i + 1;
                if (c != u',') {
                    if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
                        start = ++i + 1;
                    }
                    rows.append(std::move(row));
                    row = {};
                }
            }
        }
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(BM_BareSplit)->Unit(benchmark::kMillisecond);

}  // namespace

// The workbook and the CSV are built before the first timed run, so that no
// benchmark counts their making.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    workbook();
    csv();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
