/*
 * Feeds the workbook reader small hand-made files and compares the rows or the failure message
 * that come out. Helpers build the input in layers: sheet() and rels() make XML, pack() and book()
 * zip it with the report writer's own code, and craftedBook() uses a separate zip builder whose
 * headers can be bent. Valid input is covered first, from cell positions and values to finding the
 * sheet, then broken containers, limits, cut-off parts and random damage. Rows are compared by
 * position: a missing cell before a later one is nullopt, while trailing ones leave the row
 * shorter.
 */
#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "data/documents/xlsx_reader.h"
#include "data/documents/xlsx_writer.h"
#include "support/print_to.h"
#include "support/test_dirs.h"
#include "zip_craft.h"

namespace velora {
namespace xlsx_reader_test {
namespace {

using testing::CraftedEntry;
using testing::CraftedZip;

// The sheet is tied to its part by the id rId1 alone; its name and sheetId do not lead to a file.
const QString kWorkbook = QStringLiteral(
    R"(<?xml version="1.0"?><workbook xmlns:r="rel"><sheets><sheet name="a" sheetId="1" r:id="rId1"/></sheets></workbook>)");

// The first relationship is a decoy with another id, so a reader that took the first entry instead
// of matching rId1 would look for nothing.xml.
QString rels(const QString& target) {
    return R"(<Relationships><Relationship Id="rId0" Target="nothing.xml"/><Relationship Id="rId1" Target=")" +
           target + R"("/></Relationships>)";
}

QString sheet(const QString& data) {
    return R"(<?xml version="1.0"?><worksheet><sheetData>)" + data + "</sheetData></worksheet>";
}

// A workbook of hand-made parts packed as the report writer packs its own.
QByteArray pack(const QList<std::pair<QString, QString>>& parts) {
    QList<XlsxWriter::Entry> entries;
    for (const auto& [name, text] : parts) {
        entries.append({name, text.toUtf8()});
    }
    return XlsxWriter::zip(entries, QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
}

// The shared strings part is left out when `shared` is empty, so cells of type "s" then have no
// table to point into.
QByteArray book(const QString& sheetData, const QString& shared = {}) {
    QList<std::pair<QString, QString>> parts = {
        {"xl/workbook.xml", kWorkbook},
        {"xl/_rels/workbook.xml.rels", rels("worksheets/sheet1.xml")},
        {"xl/worksheets/sheet1.xml", sheet(sheetData)}};
    if (!shared.isEmpty()) {
        parts.append({"xl/sharedStrings.xml", shared});
    }
    return pack(parts);
}

// Keeps the braces inside a call's parentheses: the preprocessor would otherwise split the list at
// its commas when it stands in EXPECT_EQ.
TextRow row(std::initializer_list<TextCell> cells) {
    return TextRow(cells);
}

// The message of the failure `read` ends in, or "" when it reads.
QString failureOf(const std::function<void()>& read, bool* tooLarge = nullptr) {
    try {
        read();
    } catch (const XlsxReadFailure& f) {
        if (tooLarge) {
            *tooLarge = f.tooLarge();
        }
        return f.message();
    }
    return {};
}

QString failureOf(const QByteArray& bytes, bool* tooLarge = nullptr) {
    return failureOf([&] { XlsxReader::firstSheet(bytes); }, tooLarge);
}

// A cell without a reference goes one column right of the one before it, and a row without a
// number one below the last: after C2 the next cell lands in D, and the unnumbered row becomes 6.
// Rows skipped over, and the empty row 8, still count in the size.
TEST(XlsxReader, PlacesRowsAndCellsBySheetPosition) {
    const TextRows rows = XlsxReader::firstSheet(
        book(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>a</t></is></c></row>)"
             R"(<row r="2"><c r="C2"><v>3</v></c><c><v>4</v></c></row>)"
             R"(<row r="5"><c r="B5" t="s"><v>0</v></c><c r="D5" t="s"><v>1</v></c></row>)"
             R"(<row><c r="A6"><v>6</v></c></row>)"
             R"(<row r="8"/>)",
             R"(<sst><si><t>x</t></si></sst>)"));
    ASSERT_EQ(rows.size(), 8);
    EXPECT_EQ(rows[0], row({QString("a")}));
    EXPECT_EQ(rows[1], row({std::nullopt, std::nullopt, QString("3"), QString("4")}));
    EXPECT_TRUE(rows[2].isEmpty());
    EXPECT_TRUE(rows[3].isEmpty());
    // The shared index 1 is the table's length: no text, and no cell.
    EXPECT_EQ(rows[4], row({std::nullopt, QString("x")}));
    EXPECT_EQ(rows[5], row({QString("6")}));
    EXPECT_TRUE(rows[6].isEmpty());
    EXPECT_TRUE(rows[7].isEmpty());

    // A row number met again, after a lower one, adds to that row.
    const TextRows again = XlsxReader::firstSheet(
        book(R"(<row r="2"><c r="B2" t="str"><v>b</v></c></row>)"
             R"(<row r="1"><c t="str"><v>a</v></c></row>)"
             R"(<row r="2"><c r="A2" t="str"><v>c</v></c><c r="C2" t="str"><v>d</v></c></row>)"));
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(again[0], row({QString("a")}));
    // Cells are placed by column, not by arrival: B2 was read first, and A2 and C2 are put around
    // it.
    EXPECT_EQ(again[1], row({QString("c"), QString("b"), QString("d")}));

    // Texts repeated down a column, or across from another column, read as
    // written.
    const TextRows repeated =
        XlsxReader::firstSheet(book(R"(<row><c t="str"><v>x</v></c><c t="str"><v>y</v></c></row>)"
                                    R"(<row><c t="str"><v>x</v></c><c t="str"><v>x</v></c></row>)"
                                    R"(<row><c r="B3" t="str"><v>x</v></c></row>)"));
    ASSERT_EQ(repeated.size(), 3);
    EXPECT_EQ(repeated[0], row({QString("x"), QString("y")}));
    EXPECT_EQ(repeated[1], row({QString("x"), QString("x")}));
    EXPECT_EQ(repeated[2], row({std::nullopt, QString("x")}));
}

// Numbers are rewritten in one plain form, whatever the file's notation: 12.0 loses its fraction
// and 1.5E+3 becomes 1500. From 1E+15 a whole value is shown with ".0", and 1E+21 and 1E-7 use an
// exponent. A date stays as its serial number, since the style does not change the text.
TEST(XlsxReader, ReadsEachCellAsTheSheetShowsIt) {
    struct Case {
        QString cell;
        TextCell text;
    };
    // Declares an entity that one of the cases uses; `&e;` must come out as written, not as
    // "boom".
    const QString dtd = QStringLiteral(R"(<!DOCTYPE x [<!ENTITY e "boom">]>)");
    // Escapes are undone once: `&amp;lt;` gives `&lt;`, and `_x005F_x0041_` gives `_x0041_`, not
    // A. Numbers are trimmed, but the result of a text formula keeps its spaces. An error, or a
    // formula without a stored value, gives no cell, whereas an empty text element gives a cell
    // with empty text. Unknown entities stay as they are, and namespace prefixes do not matter.
    const Case cases[] = {
        {R"(<c r="A1"><v>6291041500213</v></c>)", QString("6291041500213")},
        {R"(<c r="A1" t="n"><v> 007 </v></c>)", QString("007")},
        {R"(<c r="A1"><v>-12</v></c>)", QString("-12")},
        {R"(<c r="A1"><v>4.5</v></c>)", QString("4.5")},
        {R"(<c r="A1"><v>12.0</v></c>)", QString("12")},
        {R"(<c r="A1"><v>1.5E+3</v></c>)", QString("1500")},
        {R"(<c r="A1"><v>6.291041500213E+12</v></c>)", QString("6291041500213")},
        {R"(<c r="A1"><v>1E+15</v></c>)", QString("1000000000000000.0")},
        {R"(<c r="A1"><v>1.5E+20</v></c>)", QString("150000000000000000000.0")},
        {R"(<c r="A1"><v>1E+21</v></c>)", QString("1e+21")},
        {R"(<c r="A1"><v>0.10</v></c>)", QString("0.1")},
        {R"(<c r="A1"><v>12.5</v></c>)", QString("12.5")},
        {R"(<c r="A1"><v>0.000001</v></c>)", QString("0.000001")},
        {R"(<c r="A1"><v>1E-7</v></c>)", QString("1e-7")},
        {R"(<c r="A1"><v>-1.25E-7</v></c>)", QString("-1.25e-7")},
        {R"(<c r="A1" s="1"><v>46091</v></c>)", QString("46091")},
        {R"(<c r="A1" t="d"><v>2026-03-10</v></c>)", QString("2026-03-10")},
        {R"(<c r="A1" t="b"><v>1</v></c>)", QString("true")},
        {R"(<c r="A1" t="b"><v>0</v></c>)", QString("false")},
        {R"(<c r="A1" t="b"/>)", std::nullopt},
        {R"(<c r="A1" t="e"><v>#N/A</v></c>)", std::nullopt},
        {R"(<c r="A1"><f>1+1</f></c>)", std::nullopt},
        {R"(<c r="A1" t="str"><f>A2</f><v> as is </v></c>)", QString(" as is ")},
        {R"(<c r="A1" t="inlineStr"><is><r><t>Para</t></r><r><t>cetamol</t></r></is></c>)",
         QString("Paracetamol")},
        {R"(<c r="A1" t="inlineStr"/>)", std::nullopt},
        {R"(<c r="A1" t="inlineStr"><is><t>&amp;lt; &#x41;&#66; &quot;&apos;&gt;</t></is></c>)",
         QString("&lt; AB \"'>")},
        {R"(<c r="A1" t="inlineStr"><is><t>_x0041_ _x005F_x0041_ _x00</t></is></c>)",
         QString("A _x0041_ _x00")},
        {R"(<c r="A1" t="inlineStr"><is><t>a&nbsp;b AT&T &e;</t></is></c>)",
         QString("a&nbsp;b AT&T &e;")},
        {R"(<c r="A1" t="inlineStr"><is><t><![CDATA[hidden]]></t></is></c>)", QString("")},
        {R"(<c r="A1" t="inlineStr"><!-- <c r="B1"><v>1</v></c> --><is><t>x</t></is></c>)",
         QString("x")},
        {R"(<x:c r="A1" t="inlineStr"><x:is><x:t>prefixed</x:t></x:is></x:c>)",
         QString("prefixed")},
        {R"(<c r="A1" t="inlineStr" note="a > b"><is><t>quoted &gt;</t></is></c>)",
         QString("quoted >")},
    };
    for (const Case& c : cases) {
        const TextRows rows = XlsxReader::firstSheet(book(dtd + "<row>" + c.cell + "</row>"));
        ASSERT_EQ(rows.size(), 1) << c.cell.toStdString();
        // With nothing in its one cell the row has no cells at all, rather than a single nullopt.
        EXPECT_EQ(rows[0], c.text ? row({c.text}) : TextRow()) << c.cell.toStdString();
    }
}

// Spaces inside a run are kept, so "Para", "cet " and "amol" join to "Paracet amol". The empty
// item still takes index 1; skipping it would shift the texts after it.
TEST(XlsxReader, JoinsRunsOfSharedStringsWithoutPhoneticReadings) {
    const QString shared = QStringLiteral(
        "<sst><si><r><t>Para</t></r><r><t xml:space=\"preserve\">cet </t></r><r><t>amol</t></r>"
        "<rPh sb=\"0\" eb=\"1\"><t>ぱら</t></rPh><phoneticPr/></si>"
        "<si/><si><t>&amp;amp;</t></si></sst>");
    const TextRows rows = XlsxReader::firstSheet(
        book(R"(<row r="1"><c t="s"><v>0</v></c><c t="s"><v>1</v></c><c t="s"><v>2</v></c>)"
             R"(<c t="s"><v>x</v></c><c t="s"><v>-1</v></c></row>)",
             shared));
    ASSERT_EQ(rows.size(), 1);
    // The indexes "x" and "-1" point to no text, so those two cells vanish and the row ends after
    // the third.
    EXPECT_EQ(rows[0], row({QString("Paracet amol"), QString(""), QString("&amp;")}));
}

TEST(XlsxReader, FindsTheFirstSheetThroughTheRelationships) {
    const QString one = sheet(R"(<row><c t="str"><v>one</v></c></row>)");
    const QString three = sheet(R"(<row><c t="str"><v>three</v></c></row>)");
    struct Case {
        QList<std::pair<QString, QString>> parts;
        QString first;
    };
    const QString wb = kWorkbook;
    // A target is relative to the folder xl unless it starts with a slash.
    // "./../xl//worksheets/sheet3.xml" goes up, comes back and drops the doubled slash to reach
    // xl/worksheets/sheet3.xml. Where both sheets are packed, their texts differ, so picking the
    // wrong one shows.
    const Case cases[] = {
        // No relationships part: sheet1.
        {{{"xl/workbook.xml", wb}, {"xl/worksheets/sheet1.xml", one}}, "one"},
        {{{"xl/workbook.xml", wb},
          {"xl/_rels/workbook.xml.rels", rels("/xl/worksheets/sheet3.xml")},
          {"xl/worksheets/sheet1.xml", one},
          {"xl/worksheets/sheet3.xml", three}},
         "three"},
        {{{"xl/workbook.xml", wb},
          {"xl/_rels/workbook.xml.rels", rels("./../xl//worksheets/sheet3.xml")},
          {"xl/worksheets/sheet3.xml", three}},
         "three"},
        // An id that no relationship has: sheet1.
        {{{"xl/workbook.xml", QString(wb).replace("rId1", "rId9")},
          {"xl/_rels/workbook.xml.rels", rels("worksheets/sheet3.xml")},
          {"xl/worksheets/sheet1.xml", one},
          {"xl/worksheets/sheet3.xml", three}},
         "one"},
    };
    for (const Case& c : cases) {
        const TextRows rows = XlsxReader::firstSheet(pack(c.parts));
        ASSERT_EQ(rows.size(), 1) << c.first.toStdString();
        EXPECT_EQ(rows[0], row({c.first}));
    }
}

TEST(XlsxReader, ReadsAWorkbookSavedBySpreadsheetSoftware) {
    QFile file(velora::testing::testSourceDir() + QStringLiteral("/fixtures/product_list.xlsx"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const TextRows rows = XlsxReader::firstSheet(file.readAll());
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0][0], QString("الاسم التجاري"));
    // The header has seven columns; the rows below are shorter, because a row ends at its last
    // cell with text.
    EXPECT_EQ(rows[0].size(), 7);
    // Bar code, price, a fraction, a boolean, a date's serial, an error.
    EXPECT_EQ(rows[1], row({QString("باراسيتامول 500 ملغ"), QString("6291041500213"),
                            QString("1500"), QString("4.5"), QString("true"), QString("46091")}));
    EXPECT_TRUE(rows[2].isEmpty());
    EXPECT_TRUE(rows[3].isEmpty());
    // The missing bar code is held open as nullopt, which keeps the price in the third column.
    EXPECT_EQ(rows[4], row({QString("Amoxicillin"), std::nullopt, QString("2750")}));
}

// Method 8 is deflate and 0 is stored; other numbers go into the header to be refused.
CraftedEntry entry(const QString& name, const QString& text, std::uint16_t method = 8) {
    CraftedEntry e;
    e.name = name;
    e.content = text.toUtf8();
    e.method = method;
    return e;
}

// Has no relationships part, so the reader falls back to sheet1.
CraftedZip craftedBook(const QString& sheetData) {
    CraftedZip zip;
    zip.add(entry("xl/workbook.xml", kWorkbook));
    zip.add(entry("xl/worksheets/sheet1.xml", sheet(sheetData)));
    return zip;
}

TEST(XlsxReader, ReadsTheContainerByItsDirectory) {
    const QString data = R"(<row><c t="str"><v>x</v></c></row>)";
    const auto readsX = [](const QByteArray& bytes) {
        const TextRows rows = XlsxReader::firstSheet(bytes);
        return rows.size() == 1 && rows[0] == row({QString("x")});
    };
    // Stored, with a data descriptor, ZIP64 sizes and offset.
    EXPECT_TRUE(readsX(craftedBook(data).bytes()));
    CraftedZip stored;
    stored.add(entry("xl/workbook.xml", kWorkbook, 0));
    stored.add(entry("xl/worksheets/sheet1.xml", sheet(data), 0));
    EXPECT_TRUE(readsX(stored.bytes()));
    CraftedZip described;
    described.add(entry("xl/workbook.xml", kWorkbook));
    // With a data descriptor the sizes follow the data instead of standing in the local header, so
    // the reader must take them from the central directory.
    CraftedEntry descriptorEntry = entry("xl/worksheets/sheet1.xml", sheet(data));
    descriptorEntry.dataDescriptor = true;
    described.add(descriptorEntry);
    EXPECT_TRUE(readsX(described.bytes()));
    CraftedZip wide;
    // Marks the entry as ZIP64, where the sizes and the offset are kept in an extra field and the
    // usual 32-bit places do not hold them.
    CraftedEntry wideEntry = entry("xl/workbook.xml", kWorkbook);
    wideEntry.zip64 = true;
    wide.add(wideEntry);
    wideEntry = entry("xl/worksheets/sheet1.xml", sheet(data));
    wideEntry.zip64 = true;
    wide.add(wideEntry);
    EXPECT_TRUE(readsX(wide.bytes()));
    // A later entry of one name replaces the earlier.
    CraftedZip twice = craftedBook(R"(<row><c t="str"><v>earlier</v></c></row>)");
    twice.add(entry("xl/worksheets/sheet1.xml", sheet(data)));
    EXPECT_TRUE(readsX(twice.bytes()));
}

// Most cases change a few bytes of one valid file, so the message can be traced to that single
// change. A refusal for damage must not be reported as a matter of size.
TEST(XlsxReader, NamesWhatIsWrongWithTheContainer) {
    const QByteArray good = craftedBook(R"(<row><c t="str"><v>x</v></c></row>)").bytes();
    const qsizetype eocd = good.lastIndexOf("PK\x05\x06");
    // Overwrites as many bytes as it is given, so the length and the other offsets in the file
    // stay valid.
    const auto patched = [&](qsizetype at, QByteArray bytes) {
        QByteArray b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    QByteArray brokenEnd = good;
    // Spoils the last byte of the end record's signature, after which no directory can be found.
    brokenEnd[eocd + 3] = 7;
    QByteArray brokenEntry = good;
    brokenEntry[good.indexOf("PK\x01\x02") + 2] = 9;
    // The second directory entry's local-header offset moved 10 bytes
    // before the end.
    const qsizetype second = good.indexOf("PK\x01\x02", good.indexOf("PK\x01\x02") + 4);
    // Ten bytes are too few for a local header, which has 30 fixed ones; the offset is inside the
    // file and still cannot be used.
    QByteArray nearEnd;
    CraftedZip::u32(nearEnd, static_cast<std::uint32_t>(good.size() - 10));
    QByteArray pastEnd;
    CraftedZip::u32(pastEnd, 0x7FFFFFF0);
    CraftedZip method12;
    method12.add(entry("xl/workbook.xml", kWorkbook, 12));
    CraftedZip missingSheet;
    missingSheet.add(entry("xl/workbook.xml", kWorkbook));
    CraftedZip noWorkbook;
    // Differs from the expected name in one capital letter: part names are compared exactly.
    noWorkbook.add(entry("xl/Workbook.xml", kWorkbook));
    QByteArray cutShort = good;
    // Removes the last five bytes ahead of the directory without changing the offset in the end
    // record.
    cutShort.truncate(good.indexOf("PK\x01\x02") - 5);
    cutShort.append(good.mid(good.indexOf("PK\x01\x02")));
    const struct {
        QByteArray bytes;
        QString message;
    } cases[] = {
        {QByteArray("PK"), "not a zip file"},
        {QByteArray(4000, 'x'), "not a zip file"},
        {brokenEnd, "not a zip file"},
        {brokenEntry, "bad central directory"},
        {patched(eocd + 10, QByteArray("\x09\x00", 2)), "bad central directory"},
        {patched(eocd + 16, pastEnd), "bad central directory"},
        {patched(second + 42, nearEnd), "bad local header for xl/worksheets/sheet1.xml"},
        {patched(second + 20, pastEnd), "truncated entry xl/worksheets/sheet1.xml"},
        {method12.bytes(), "compression 12 in xl/workbook.xml"},
        {missingSheet.bytes(), "no xl/worksheets/sheet1.xml"},
        {noWorkbook.bytes(), "no xl/workbook.xml"},
        // The directory's offsets all point 5 bytes too far.
        {cutShort, "bad central directory"},
        {patched(second + 28, QByteArray("\xFF\xFF", 2)), "read outside the file"},
    };
    for (const auto& c : cases) {
        // Starts as true, so a read that wrongly succeeds fails this check as well as the one on
        // the message.
        bool large = true;
        EXPECT_EQ(failureOf(c.bytes, &large), c.message);
        EXPECT_FALSE(large) << c.message.toStdString();
    }
}

// Bad positions are refused, not guessed: row 0 does not exist, and "17" has no column letters.
// The highest Unicode character is U+10FFFF, so a reference to 0x110000 is one too far.
TEST(XlsxReader, RefusesSheetsItCannotPlace) {
    const struct {
        QString data;
        QString message;
    } cases[] = {
        {R"(<row r="0"><c t="str"><v>x</v></c></row>)", "row number below 1"},
        {R"(<row r="1"><c r="17" t="str"><v>x</v></c></row>)", "cell reference without a column"},
        {R"(<row r="1"><c t="s"><v>0</v></c></row><row r="1"><c>&#x110000;</c><c><v>&#x110000;</v></c></row>)",
         "character reference outside Unicode"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureOf(book(c.data)), c.message) << c.data.toStdString();
    }
    // A row below 1 that holds nothing, and a cell without letters or text,
    // are no failure.
    EXPECT_EQ(XlsxReader::firstSheet(book(R"(<row r="0"/><row r="1"><c r="9"/></row>)")),
              TextRows{TextRow()});
}

TEST(XlsxReader, RefusesSheetsAndEntriesBeyondItsLimits) {
    // These rows hold just 300 texts, but each reaches column 16384, which makes 4,915,200 places.
    // The limit is on the places a sheet spreads over, since they take memory whether filled or
    // not.
    QString wide;
    for (int r = 1; r <= 300; ++r) {
        wide += QStringLiteral(R"(<row r="%1"><c r="XFD%1"><v>1</v></c></row>)").arg(r);
    }
    // Packs a run of zeros under a declared size that need not match, because the real length
    // shows up in inflating and not in the header.
    const auto bomb = [](std::uint32_t declared, qsizetype zeros) {
        CraftedZip zip;
        zip.add(entry("xl/workbook.xml", kWorkbook));
        CraftedEntry e;
        e.name = "xl/worksheets/sheet1.xml";
        e.content = QByteArray(zeros, '\0');
        e.declaredSize = declared;
        zip.add(e);
        return zip.bytes();
    };
    // Declares 2000 bytes and inflates to 8 MiB, yet takes less than 16 KiB in the file, so the
    // input's own size gives no warning.
    const QByteArray smallBomb = bomb(2000, 8 * 1024 * 1024);
    // Declares the largest 32-bit size and really goes 4096 bytes past the reader's limit.
    const QByteArray bigBomb = bomb(0xFFFFFFFF, XlsxReader::kMaxInflated + 4096);
    EXPECT_LT(smallBomb.size(), 16 * 1024);
    const struct {
        QByteArray bytes;
        QString message;
    } cases[] = {
        {book(R"(<row r="1000000000"><c><v>1</v></c></row>)"), "row out of range"},
        {book(R"(<row r="1000000000"/>)"), "row out of range"},
        {book(R"(<row r="1048576"/><row/>)"), "row out of range"},
        {book(R"(<row><c r="XFE1"><v>1</v></c></row>)"), "column out of range"},
        {book("<row><c r=\"" + QString(50, 'Z') + "1\"><v>1</v></c></row>"), "column out of range"},
        {book(R"(<row><c r="XFD1"/><c><v>1</v></c></row>)"), "column out of range"},
        {book(wide), "sheet too large"},
        {smallBomb, "entry too large: xl/worksheets/sheet1.xml"},
        {bigBomb, "entry too large: xl/worksheets/sheet1.xml"},
    };
    // The grid ends at row 1048576 and column XFD, number 16384. Positions that are counted on are
    // held to it like written ones: a cell after XFD1 would be column 16385. Fifty letters would
    // overflow an integer, and must be refused rather than wrap round to a valid column.
    for (const auto& c : cases) {
        bool large = false;
        EXPECT_EQ(failureOf(c.bytes, &large), c.message);
        EXPECT_TRUE(large) << c.message.toStdString();
    }
    // The last row and column of the grid are read.
    const TextRows edge =
        XlsxReader::firstSheet(book(R"(<row r="1048576"><c r="XFD1048576"><v>1</v></c></row>)"));
    // The rows above the last are present but empty, so a sheet of full height passes while the
    // wide one does not.
    ASSERT_EQ(edge.size(), 1'048'576);
    EXPECT_EQ(edge.last().size(), 16'384);
    EXPECT_EQ(edge.last().last(), QString("1"));
}

// The cut falls inside the second row's first cell tag, after `<row><c t="s`. The row has begun
// and counts, but its cell never opened, so it stays empty.
TEST(XlsxReader, KeepsWhatWasReadOfAPartCutOff) {
    const QString full =
        sheet(R"(<row><c t="str"><v>a</v></c></row><row><c t="str"><v>b</v></c></row>)");
    CraftedZip zip;
    zip.add(entry("xl/workbook.xml", kWorkbook));
    zip.add(
        entry("xl/worksheets/sheet1.xml", full.left(full.indexOf("<row><c t=\"str\"><v>b") + 12)));
    const TextRows rows = XlsxReader::firstSheet(zip.bytes());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], row({QString("a")}));
    EXPECT_TRUE(rows[1].isEmpty());
    // An unquoted attribute is skipped: the row takes the running position.
    EXPECT_EQ(XlsxReader::firstSheet(book(R"(<row r=3><c t="str"><v>a</v></c></row>)")).size(), 1);
}

// Seeded mutations of a real workbook (deflated) and of a stored one (so
// that the damage reaches the tag scanner) end in rows or a read failure.
TEST(XlsxReader, SurvivesDamagedWorkbooks) {
    QFile file(velora::testing::testSourceDir() + QStringLiteral("/fixtures/product_list.xlsx"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Stored parts keep their XML readable in the file, and together they hold shared, numeric,
    // inline and boolean cells as well as escapes, so the changes can hit each of these paths.
    CraftedZip stored;
    stored.add(entry("xl/workbook.xml", kWorkbook, 0));
    stored.add(entry("xl/_rels/workbook.xml.rels", rels("worksheets/sheet1.xml"), 0));
    stored.add(entry("xl/sharedStrings.xml",
                     "<sst><si><r><t>a&amp;b</t></r><rPh><t>x</t></rPh></si></sst>", 0));
    stored.add(entry("xl/worksheets/sheet1.xml",
                     sheet(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>1.5E+3</v></c>)"
                           R"(<c r="C1" t="inlineStr"><is><t>_x0041_&#x41;</t></is></c></row>)"
                           R"(<row r="3"><c r="B3" t="b"><v>1</v></c></row>)"),
                     0));
    const QByteArray seeds[] = {file.readAll(), stored.bytes()};
    // The fixed seed gives the same 600 damaged files on each run, so a failure can be repeated.
    std::mt19937 random(20260310);
    int read = 0;
    for (const QByteArray& seed : seeds) {
        for (int i = 0; i < 300; ++i) {
            QByteArray bytes = seed;
            // From 1 to 8 changes, each removing 16 bytes at most: no more than 128 bytes go in
            // one round. A seed longer than that cannot become empty, which would make the modulo
            // below divide by zero.
            const int changes = 1 + static_cast<int>(random() % 8);
            for (int k = 0; k < changes; ++k) {
                const auto at =
                    static_cast<qsizetype>(random() % static_cast<unsigned>(bytes.size()));
                switch (random() % 4) {
                    case 0:
                        bytes[at] = static_cast<char>(random());
                        break;
                    case 1:
                        bytes[at] = static_cast<char>(0xFF);
                        break;
                    case 2:
                        bytes.remove(at, 1 + static_cast<qsizetype>(random() % 16));
                        break;
                    default:
                        bytes.insert(at, "<\"&#x");
                }
            }
            // Rows or XlsxReadFailure both pass; another exception or a crash fails the test.
            try {
                XlsxReader::firstSheet(bytes);
                ++read;
            } catch (const XlsxReadFailure&) {
            }
        }
    }
    // Guards against a reader that refuses everything, which would pass the loop without testing
    // much.
    EXPECT_GT(read, 0);
}

}  // namespace
}  // namespace xlsx_reader_test
}  // namespace velora
