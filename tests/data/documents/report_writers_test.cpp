/*
 * Checks what surrounds and carries a report: its date window, labels and file name, then the
 * bytes of the PDF and XLSX files written from it. Small pure functions are checked first against
 * fixed strings; whole files are then taken apart by hand, following their own offsets, and
 * finally given to qpdf, pdftoppm or openpyxl. Those outside checks come last in their tests and
 * skip when the program is missing, except where a test has nothing else to check. sampleReport()
 * feeds the workbook tests, which depend on the row numbers its layout gives: header in row 5,
 * data in 6 and 7, totals in 8.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "data/documents/pdf_writer.h"
#include "data/documents/report_doc.h"
#include "data/documents/xlsx_writer.h"
#include "data/printing/argument_error.h"
#include "data/printing/raster.h"
#include "readers.h"

namespace velora {
namespace {

using testing::have;
using testing::run;
using testing::writeFile;

// Weeks start on Saturday, and a window ends on the day asked for, not at the end of its period. A
// quarter goes back three calendar months rather than to a fixed quarter's start. From 31 May that
// lands on 31 February, and the surplus days run into March: 3 March in 2025, when February has 28
// days, and 2 March in 2024, when it has 29.
TEST(ReportDoc, WindowsOfRanges) {
    struct Case {
        ReportRange range;
        QDate day;
        const char* from;
    };
    const Case cases[] = {
        {ReportRange::today, {2025, 3, 9}, "2025-03-09"},
        {ReportRange::week, {2025, 3, 8}, "2025-03-08"},   // a Saturday
        {ReportRange::week, {2025, 3, 14}, "2025-03-08"},  // a Friday
        {ReportRange::week, {2025, 3, 9}, "2025-03-08"},   // a Sunday
        {ReportRange::month, {2025, 3, 9}, "2025-03-01"},
        {ReportRange::quarter, {2025, 5, 31}, "2025-03-03"},
        {ReportRange::quarter, {2024, 5, 31}, "2024-03-02"},
        {ReportRange::quarter, {2025, 2, 15}, "2024-11-15"},
        {ReportRange::year, {2025, 3, 9}, "2025-01-01"},
    };
    for (const auto& c : cases) {
        const ReportWindow w = reportRangeWindow(c.range, c.day);
        EXPECT_EQ(w.from.toStdString(), c.from)
            << toString(c.range).toStdString() << " " << c.day.toString().toStdString();
        EXPECT_EQ(w.to, c.day.toString(Qt::ISODate));
    }
    EXPECT_EQ(toString(ReportRange::today), "ReportRange.today");
    EXPECT_EQ(toString(ReportDetail::full), "ReportDetail.full");
    EXPECT_EQ(toString(ReportFormat::excel), "ReportFormat.excel");
}

// One document is changed step by step, so the order of the assignments matters: "-detailed" stays
// in the name until `detail` goes back to summary.
TEST(ReportDoc, FileNamesLabelsAndCells) {
    ReportDoc doc;
    doc.slug = "invoices";
    doc.range = ReportRange::month;
    doc.window = {"2025-03-01", "2025-03-09"};
    EXPECT_EQ(doc.fileName(), "invoices-2025-03-01_2025-03-09");
    // The dates sit between U+2066 and U+2069, which isolate them as left-to-right text; without
    // these marks the digits and hyphens could be reordered inside the Arabic sentence.
    EXPECT_EQ(doc.rangeLabel(),
              QStringLiteral("الشهر الحالي · \u20662025-03-01\u2069 إلى \u20662025-03-09\u2069"));
    doc.detail = ReportDetail::full;
    EXPECT_EQ(doc.fileName(), "invoices-2025-03-01_2025-03-09-detailed");
    doc.slug = "stock-value";
    // An as-of report is named by the window's end alone: the start, 2025-03-01, appears in
    // neither the name nor the label.
    doc.asOf = true;
    EXPECT_EQ(doc.fileName(), "stock-value-2025-03-09-detailed");
    EXPECT_EQ(doc.rangeLabel(), QStringLiteral("بتاريخ \u20662025-03-09\u2069"));
    doc.asOf = false;
    doc.range = ReportRange::today;
    doc.detail = ReportDetail::summary;
    doc.window = {"2025-03-09", "2025-03-09"};
    EXPECT_EQ(doc.fileName(), "stock-value-2025-03-09");
    EXPECT_EQ(doc.rangeLabel(), QStringLiteral("اليوم · \u20662025-03-09\u2069"));

    // A cell shows its text when it has one, then its whole number, then its fraction. The number
    // is shown without grouping, and 12.0 keeps its decimal so that it still reads as a fraction.
    EXPECT_EQ((ReportCell{"7,250", 7250, {}}).display(), "7,250");
    EXPECT_EQ((ReportCell{"", 7250, {}}).display(), "7250");
    EXPECT_EQ((ReportCell{"", {}, 12.5}).display(), "12.5");
    EXPECT_EQ((ReportCell{"", {}, 12.0}).display(), "12.0");
    EXPECT_EQ((ReportCell{}).display(), "");
}

TEST(PdfWriter, Pieces) {
    // Dots become points at 72 to the inch, with two decimals: 1654 dots at 200 to the inch are
    // 595.44 points, and 1728 at 609 are 204.2956, rounded to 204.30.
    EXPECT_EQ(PdfWriter::pt(1654 * 72.0 / 200), "595.44");
    EXPECT_EQ(PdfWriter::pt(1728 * 72.0 / 609), "204.30");
    // Text is written as a hexadecimal string of UTF-16 units, high byte first, behind the mark
    // FEFF. A character above U+FFFF takes two units, as the pair D83D DC8A shows.
    EXPECT_EQ(PdfWriter::text(""), "<FEFF>");
    EXPECT_EQ(PdfWriter::text("A"), "<FEFF0041>");
    EXPECT_EQ(PdfWriter::text(QStringLiteral("سجل")), "<FEFF0633062C0644>");
    EXPECT_EQ(PdfWriter::text(QString::fromUcs4(U"\U0001F48A")), "<FEFFD83DDC8A>");
    // The offset is split into hours and minutes with the sign in front: -18000 seconds give
    // -05'00', and 19800 give +05'30'. The clock time is written as it stands, not converted to
    // UTC.
    const QDateTime west(QDate(2025, 3, 9), QTime(14, 30, 5), Qt::OffsetFromUTC, -5 * 3600);
    EXPECT_EQ(PdfWriter::date(west), "(D:20250309143005-05'00')");
    const QDateTime east(QDate(2025, 3, 9), QTime(14, 30, 5), Qt::OffsetFromUTC, 5 * 3600 + 1800);
    EXPECT_EQ(PdfWriter::date(east), "(D:20250309143005+05'30')");
    // A PDF without pages is refused with an exception instead of being written empty.
    EXPECT_THROW(PdfWriter::fromRasters({}, east, "x"), ArgumentError);
}

// Where each "k 0 obj" starts, and the xref entries as written.
void checkCrossReferences(const QByteArray& pdf, int objects) {
    // The search runs from the end, where a PDF keeps this keyword. It is 10 bytes long with its
    // line feed, and the number after it is the byte offset of the table.
    const qsizetype startxref = pdf.lastIndexOf("startxref\n");
    ASSERT_GT(startxref, 0);
    const qsizetype xref = pdf.mid(startxref + 10).split('\n').front().toLongLong();
    // The count includes object 0, the head of the free list, so six objects give "0 7".
    EXPECT_TRUE(pdf.mid(xref).startsWith("xref\n0 " + QByteArray::number(objects + 1) + "\n"));
    // An entry is exactly 20 bytes, line end included, so the one for object k starts (k - 1) * 20
    // bytes after the free entry. One byte more or less would shift those after it.
    const qsizetype table = pdf.indexOf("0000000000 65535 f \n", xref) + 20;
    for (int k = 1; k <= objects; ++k) {
        const QByteArray entry = pdf.mid(table + (k - 1) * 20, 20);
        ASSERT_TRUE(entry.endsWith(" 00000 n \n")) << entry.toStdString();
        const qsizetype offset = entry.left(10).toLongLong();
        // The offset must hit the object's first byte; text inserted ahead of it without updating
        // the table fails here.
        EXPECT_TRUE(pdf.mid(offset).startsWith(QByteArray::number(k) + " 0 obj\n")) << k;
    }
    // The information dictionary is expected as the last object, so its number equals the object
    // count.
    EXPECT_TRUE(pdf.contains("/Info " + QByteArray::number(objects) + " 0 R"));
}

TEST(PdfWriter, FilesThatRealReadersAccept) {
    QTemporaryDir dir;
    const QDateTime at(QDate(2025, 3, 9), QTime(10, 0), Qt::OffsetFromUTC, 3 * 3600);
    Raster page = Raster::blank(1654, 2339);
    for (int x = 100; x < 1500; ++x) {
        page.setDot(x, 200, true);
    }
    const QByteArray one = PdfWriter::fromRasters({page}, at, QStringLiteral("سجل الفواتير"));
    // The four high bytes in the second line's comment tell transfer tools that the file is
    // binary.
    EXPECT_TRUE(one.startsWith("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"));
    EXPECT_TRUE(one.contains("/MediaBox [0 0 595.44 842.04]"));
    EXPECT_TRUE(one.contains("/Kids [3 0 R] /Count 1"));
    // A page takes three objects and the document three more: 6 for one page, 9 for two. That is
    // also why the pages are objects 3 and 6.
    checkCrossReferences(one, 6);
    const QByteArray two = PdfWriter::fromRasters({page, page}, at, "");
    EXPECT_TRUE(two.contains("/Kids [3 0 R 6 0 R] /Count 2"));
    checkCrossReferences(two, 9);

    // An all-white image of 1728 by 40 pixels at four bytes a pixel. At 609 dots to the inch its
    // height is 40 * 72 / 609, or 4.73 points.
    std::vector<std::uint8_t> rgba(1728 * 40 * 4, 255);
    const GreyscaleImage grey = GreyscaleImage::fromRgba(rgba.data(), rgba.size(), 1728, 40);
    const QByteArray receipt = PdfWriter::fromGreyscale(grey, 609, QStringLiteral("فاتورة"), at);
    EXPECT_TRUE(receipt.contains("/MediaBox [0 0 204.30 4.73]"));
    checkCrossReferences(receipt, 6);

    if (!have("qpdf") || !have("pdftoppm")) {
        GTEST_SKIP() << "qpdf and pdftoppm are installed by scripts/setup";
    }
    for (const auto& [name, bytes] :
         {std::pair{"one.pdf", one}, {"two.pdf", two}, {"receipt.pdf", receipt}}) {
        const QString path = writeFile(dir, name, bytes);
        const auto [status, output] = run("qpdf --check '" + path.toStdString() + "'");
        EXPECT_EQ(status, 0) << output;
        // A problem that the reader merely warns about fails the case as well as one that changes
        // its exit status.
        EXPECT_EQ(output.find("WARNING"), std::string::npos) << output;
        const auto [rendered, text] = run("pdftoppm -r 20 -png '" + path.toStdString() + "' '" +
                                          dir.filePath("page").toStdString() + "'");
        EXPECT_EQ(rendered, 0) << text;
    }
}

// The data is uneven on purpose of coverage: a name with markup characters and a form feed, a
// percentage whose text differs from its number, a second row with three cells under four columns,
// and a totals row that is short as well.
ReportDoc sampleReport() {
    ReportDoc doc;
    doc.title = QStringLiteral("سجل الفواتير");
    doc.slug = "invoices";
    doc.pharmacyName = QStringLiteral("صيدلية النور");
    doc.range = ReportRange::month;
    doc.window = {"2025-03-01", "2025-03-09"};
    doc.generatedAt = QDateTime(QDate(2025, 3, 9), QTime(14, 30));
    doc.columns = {{QStringLiteral("رقم الفاتورة"), 5, false, true, false},
                   {QStringLiteral("الطرف"), 6, false, false, false},
                   {QStringLiteral("المبلغ"), 4, true, false, true},
                   {QStringLiteral("الهامش"), 2, true, false, false}};
    doc.rows = {{{"S-000001", {}, {}},
                 {QStringLiteral("زبون <نقدي> & \"عام\"\f"), {}, {}},
                 {"7,250", 7250, {}},
                 {"12.5%", {}, 12.5}},
                {{"S-000002", {}, {}}, {"", {}, {}}, {QStringLiteral("—"), {}, {}}}};
    doc.totals = QList<ReportCell>{{QStringLiteral("المجموع"), {}, {}}, {}, {"7,250", 7250, {}}};
    return doc;
}

TEST(XlsxWriter, Pieces) {
    // Letters count without a zero: Z is 26, AA is 27, and ZZ is 702, so 703 is the first with
    // three.
    EXPECT_EQ(XlsxWriter::columnLetters(1), "A");
    EXPECT_EQ(XlsxWriter::columnLetters(26), "Z");
    EXPECT_EQ(XlsxWriter::columnLetters(27), "AA");
    EXPECT_EQ(XlsxWriter::columnLetters(703), "AAA");
    // Characters that a sheet name may not hold become spaces; when nothing is left after that, a
    // fixed name stands in, since a sheet needs one.
    EXPECT_EQ(XlsxWriter::sheetName("[]"), QStringLiteral("التقرير"));
    EXPECT_EQ(XlsxWriter::sheetName("a:b/c"), "a b c");
    // The 31-unit cut moves back rather than split a surrogate pair.
    const QString pill = QString::fromUcs4(U"\U0001F48A");
    // 30 letters and a two-unit character: a cut at 31 would keep half of the pair, so the name
    // ends at 30.
    const QString long30 = QString(30, QLatin1Char('x')) + pill + "yy";
    EXPECT_EQ(XlsxWriter::sheetName(long30), QString(30, QLatin1Char('x')));
    EXPECT_EQ(XlsxWriter::sheetName(QString(40, QLatin1Char('y'))).size(), 31);
    EXPECT_EQ(XlsxWriter::escape(QStringLiteral("a<b&\"c'\f\n")),
              QStringLiteral("a&lt;b&amp;&quot;c'\n"));
    // 0xCBF43926 is the well-known check value of CRC-32 for these nine digits, so it settles the
    // polynomial, the bit order and the final inversion at once.
    EXPECT_EQ(XlsxWriter::crc32("123456789"), 0xCBF43926u);

    ReportDoc bare = sampleReport();
    bare.rows.clear();
    bare.totals.reset();
    EXPECT_EQ(XlsxWriter::headerRow(bare), 5);
    // The sheet is the last of the parts, a position this test and the next rely on.
    const QString sheet = QString::fromUtf8(XlsxWriter::parts(bare).last().content);
    EXPECT_TRUE(sheet.contains(R"(ySplit="5" topLeftCell="A6")"));
    // Without data rows the filter covers the header alone, not a row beneath it.
    EXPECT_TRUE(sheet.contains(R"(<autoFilter ref="A5:D5"/>)"));
    EXPECT_TRUE(sheet.contains(R"(<row r="4"></row>)"));
    EXPECT_TRUE(sheet.contains(R"(<col min="4" max="4" width="8.0" customWidth="1"/>)"));
    EXPECT_TRUE(sheet.contains(R"(<col min="1" max="1" width="13.0" customWidth="1"/>)"));
    // The note and the three figures move the header down by five rows. Whatever refers to that
    // row, such as the frozen pane and the filter, has to follow.
    bare.note = QStringLiteral("تشمل المرتجعات");
    bare.summary = {{1000, "a", "1,000"}, {{}, "b", "—"}, {5, "c", "5"}};
    EXPECT_EQ(XlsxWriter::headerRow(bare), 10);
}

// XML 1.0 has no place for C0 controls (bar tab, line feed and carriage
// return), unpaired surrogates, U+FFFE and U+FFFF, and readers drop or refuse
// the other non-characters: each is left out wherever text enters the file,
// and everything around it stays.
TEST(XlsxWriter, CharactersXmlCannotCarryAreDropped) {
    struct Case {
        const char* what;
        QString text;
        QString escaped;
    };
    // Builds the text from bare UTF-16 units, because a string literal cannot hold an unpaired
    // surrogate.
    const auto units = [](std::initializer_list<char16_t> list) {
        QString out;
        for (const char16_t u : list) {
            out += QChar(u);
        }
        return out;
    };
    const QString pill = QString::fromUcs4(U"\U0001F48A");
    const Case cases[] = {
        {"U+FFFE", units({u'a', 0xFFFE, u'b'}), "ab"},
        {"U+FFFF", units({u'a', 0xFFFF, u'b'}), "ab"},
        {"U+FDD0 and U+FDEF", units({0xFDD0, u'x', 0xFDEF}), "x"},
        {"U+FDCF and U+FDF0 stay", units({0xFDCF, 0xFDF0}), units({0xFDCF, 0xFDF0})},
        {"U+1FFFE and U+10FFFF", QString::fromUcs4(U"a\U0001FFFEb\U0010FFFFc"), "abc"},
        {"a lone high surrogate", units({u'a', 0xD83D, u'b'}), "ab"},
        {"a lone low surrogate", units({u'a', 0xDC8A}), "a"},
        {"a pair stays", QStringLiteral("x") + pill, QStringLiteral("x") + pill},
        {"U+FFFD stays", units({0xFFFD}), units({0xFFFD})},
        {"controls", units({0x01, u'\t', 0x1F, u'\r', 0x0B}), "\t\r"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XlsxWriter::escape(c.text), c.escaped) << c.what;
    }

    // In every text of the file: the sheet name, the title block, a cell.
    ReportDoc doc = sampleReport();
    // 0xD800 is followed by a unit that is not a low surrogate, so it stays unpaired when joined
    // to the text around it.
    const QString bad = units({0xFFFE, 0xFFFF, 0xD800, 0xFDD5});
    doc.title = QStringLiteral("سجل") + bad + QStringLiteral(" الفواتير");
    doc.note = QStringLiteral("ملاحظة") + bad;
    doc.rows[0][1].text = QStringLiteral("زبون") + bad + QStringLiteral(" نقدي");
    for (const auto& part : XlsxWriter::parts(doc)) {
        const QString xml = QString::fromUtf8(part.content);
        for (const QChar c : bad) {
            EXPECT_FALSE(xml.contains(c)) << part.name.toStdString() << " " << int(c.unicode());
        }
    }
    const QString sheet = QString::fromUtf8(XlsxWriter::parts(doc).last().content);
    // Encoding to UTF-8 can turn an unpaired surrogate into a replacement character, which the
    // search above would not notice. The exact text between the tags shows that nothing was put in
    // its place.
    EXPECT_TRUE(sheet.contains(QStringLiteral(">زبون نقدي<"))) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral(">ملاحظة<")));

    if (run("/usr/bin/python3 -c 'import openpyxl'").first != 0) {
        GTEST_SKIP() << "python3-openpyxl is installed by scripts/setup";
    }
    QTemporaryDir dir;
    const QString path = writeFile(dir, "odd.xlsx", XlsxWriter::fromReport(doc));
    // The Python code stands in single quotes for the shell and so uses double quotes itself. The
    // encoding is set because the Arabic output could not be printed under a plain ASCII locale.
    // The note moves the header to row 6, which makes the first party name B7.
    const auto [status, output] =
        run("PYTHONIOENCODING=utf-8 /usr/bin/python3 -c 'import sys, openpyxl; ws = "
            "openpyxl.load_workbook(sys.argv[1]).active; "
            "print(ws.title); print(ws[\"B7\"].value)' '" +
            path.toStdString() + "'");
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("سجل الفواتير"), std::string::npos) << output;
    EXPECT_NE(output.find("زبون نقدي"), std::string::npos) << output;
}

TEST(XlsxWriter, ZipEntriesAndTheDirectory) {
    const QByteArray file = XlsxWriter::fromReport(sampleReport());
    const qsizetype end = file.lastIndexOf(QByteArray("\x50\x4B\x05\x06", 4));
    ASSERT_GT(end, 0);
    // Reads four bytes, lowest first. The cast to quint8 comes before widening, since a signed
    // char of 0xFF would otherwise fill the upper bits with ones.
    const auto u32 = [&](qsizetype at) {
        return quint32(quint8(file[at])) | quint32(quint8(file[at + 1])) << 8 |
               quint32(quint8(file[at + 2])) << 16 | quint32(quint8(file[at + 3])) << 24;
    };
    // The end record holds the entry count at byte 8 and the directory's offset at byte 16.
    EXPECT_EQ(quint8(file[end + 8]) | quint8(file[end + 9]) << 8, 6);
    const quint32 directory = u32(end + 16);
    EXPECT_TRUE(file.mid(directory).startsWith(QByteArray("\x50\x4B\x01\x02", 4)));
    const auto parts = XlsxWriter::parts(sampleReport());
    // Each local header's CRC is the CRC of the part's UTF-8 text.
    qsizetype at = 0;
    for (const auto& part : parts) {
        ASSERT_TRUE(file.mid(at).startsWith(QByteArray("\x50\x4B\x03\x04", 4)));
        EXPECT_EQ(u32(at + 14), XlsxWriter::crc32(part.content)) << part.name.toStdString();
        const quint32 compressed = u32(at + 18);
        const int nameLength = quint8(file[at + 26]) | quint8(file[at + 27]) << 8;
        EXPECT_EQ(file.mid(at + 30, nameLength), part.name.toUtf8());
        // A local header has 30 fixed bytes, then the name and the data. The step leaves no room
        // for an extra field or a data descriptor, so the walk ends at the directory when neither
        // is written.
        at += 30 + nameLength + compressed;
    }
    EXPECT_EQ(at, qsizetype(directory));
}

TEST(XlsxWriter, OpenpyxlReadsTheWorkbook) {
    if (run("/usr/bin/python3 -c 'import openpyxl'").first != 0) {
        GTEST_SKIP() << "python3-openpyxl is installed by scripts/setup";
    }
    QTemporaryDir dir;
    const QString path = writeFile(dir, "report.xlsx", XlsxWriter::fromReport(sampleReport()));
    const QString script = dir.filePath("check.py");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A failed assert makes Python exit with a non-zero status and print the value it found. The
    // filter ends at row 7, leaving the totals in row 8 out of sorting and filtering, and C6 must
    // be a number with a grouping format, not the text "7,250".
    f.write(R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
assert ws.title == "سجل الفواتير", ws.title
assert ws.sheet_view.rightToLeft, "not right to left"
assert ws.freeze_panes == "A6", ws.freeze_panes
assert ws.auto_filter.ref == "A5:D7", ws.auto_filter.ref
assert ws["A1"].value == "سجل الفواتير" and ws["A1"].font.b
assert ws["A5"].value == "رقم الفاتورة"
assert ws["C6"].value == 7250 and ws["C6"].number_format == "#,##0", (ws["C6"].value, ws["C6"].number_format)
assert ws["D6"].value == 12.5
assert ws["B6"].value == 'زبون <نقدي> & "عام"', ws["B6"].value
assert ws["C7"].value == "—"
assert ws["C8"].value == 7250 and ws["C8"].font.b
print("ok")
)PY");
    // Closing flushes the script to disk; until then Python could find it empty or cut short.
    f.close();
    const auto [status, output] =
        run("/usr/bin/python3 '" + script.toStdString() + "' '" + path.toStdString() + "'");
    EXPECT_EQ(status, 0) << output;
}

}  // namespace
}  // namespace velora
