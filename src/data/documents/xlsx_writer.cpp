/*
 * Turns a report into the bytes of an XLSX workbook with one right-to-left sheet. The sheet's XML
 * is written straight into one UTF-8 string, the small fixed parts are built around it, and the
 * resulting list of named parts is deflated into a ZIP container held in memory. Sheet rows are
 * numbered by a running counter, while the frozen pane and the filter take the header's position
 * from a separate calculation, so the two must agree. The package parts refer to each other by
 * path, relationship id and style index. The compressor is the only state kept between calls, one
 * for each thread.
 */
#include "data/documents/xlsx_writer.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace velora {

namespace {

using namespace std::string_view_literals;

// Every XML part starts with this declaration; it must be the very first bytes of the part, with
// no space before it.
constexpr std::string_view kDecl = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"sv;
constexpr std::string_view kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"sv;
// Used in two ways: as the namespace bound to the `r` prefix, and as the stem to which
// "/officeDocument", "/worksheet" and "/styles" are added to form relationship types.
constexpr std::string_view kRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships"sv;
constexpr std::string_view kPkgRel =
    "http://schemas.openxmlformats.org/package/2006/relationships"sv;

// One part of the package: its name and its UTF-8 text.
struct Part {
    // A view, not a copy: the names given here are string literals, so they outlive every part.
    std::string_view name;
    std::string content;
};

// The raw deflate compressor (level 9, no zlib header or trailer), set up
// once per thread and reset for every part.
class Deflater {
public:
    ~Deflater() {
        // deflateEnd may only follow a successful deflateInit2, which is what `m_ready` records.
        if (m_ready) {
            deflateEnd(&m_stream);
        }
    }
    // Gives the stream ready for a new, independent part, with its totals at zero. The same stream
    // is handed out each time on a thread, so one part must be finished before the next call.
    z_stream& fresh() {
        if (!m_ready) {
            // The negative window size (-15) selects raw deflate with a 32 KB window, the form a
            // ZIP entry stores; a positive value would wrap the data in a zlib header and
            // checksum.
            if (deflateInit2(&m_stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
                throw std::runtime_error("zlib deflateInit2 failed");
            }
            // Set only after success, so a failed set-up is tried again on the next call.
            m_ready = true;
        } else if (deflateReset(&m_stream) != Z_OK) {
            throw std::runtime_error("zlib deflateReset failed");
        }
        return m_stream;
    }

private:
    // Zeroed because deflateInit2 reads the allocator fields; null there means zlib's own
    // allocator.
    z_stream m_stream{};
    bool m_ready = false;
};

z_stream& xlsxCompressor() {
    thread_local Deflater deflater;
    return deflater.fresh();
}

// Deflates `input` onto the end of `out`; gives the compressed size.
std::uint32_t deflateOnto(QByteArray& out, std::string_view input) {
    z_stream& zs = xlsxCompressor();
    const qsizetype at = out.size();
    // With this much room a single deflate call with Z_FINISH is enough to complete the stream, so
    // no loop is needed. The bound must be asked of the initialised stream, as it depends on its
    // settings.
    const auto bound = static_cast<qsizetype>(deflateBound(&zs, static_cast<uLong>(input.size())));
    out.resize(at + bound);
    // zlib does not write through `next_in`; the cast only satisfies its non-const pointer type.
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    zs.avail_in = static_cast<uInt>(input.size());
    // Taken after the resize, which may move the buffer.
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + at);
    zs.avail_out = static_cast<uInt>(bound);
    const int rc = deflate(&zs, Z_FINISH);
    if (rc != Z_STREAM_END) {
        // Cuts the scratch room off again, so that `out` is as long as it was before the call.
        out.resize(at);
        throw std::runtime_error("zlib deflate failed");
    }
    const auto produced = static_cast<qsizetype>(zs.total_out);
    // Gives back the unused part of the bound. `total_out` counts this part alone because the
    // stream was reset first.
    out.resize(at + produced);
    return static_cast<std::uint32_t>(produced);
}

std::uint32_t crcOf(std::string_view bytes) {
    // The inner call with a null buffer returns zlib's starting value for the checksum.
    return static_cast<std::uint32_t>(::crc32(::crc32(0L, Z_NULL, 0),
                                              reinterpret_cast<const Bytef*>(bytes.data()),
                                              static_cast<uInt>(bytes.size())));
}

// Low byte first, as ZIP stores its numbers: 0x0403 becomes 03 04. Bits above the lowest 16 are
// dropped.
void u16(QByteArray& out, std::uint32_t v) {
    const char bytes[2] = {char(v & 0xFF), char((v >> 8) & 0xFF)};
    out.append(bytes, 2);
}

void u32(QByteArray& out, std::uint32_t v) {
    const char bytes[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF),
                           char((v >> 24) & 0xFF)};
    out.append(bytes, 4);
}

// Overwrites four bytes already in the buffer, low byte first, where `u32` would append them. `at
// + 4` must not pass the end.
void putU32(QByteArray& out, qsizetype at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = char((v >> (8 * i)) & 0xFF);
    }
}

template <class Int>
void appendInt(std::string& out, Int value) {
    // The longest 64-bit value takes 20 characters, sign included, so the conversion cannot run
    // out of room and `ec` needs no check.
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, static_cast<std::size_t>(end - digits));
}

// A real number in the shortest form that reads back as the same number.
void appendReal(std::string& out, double value) {
    // The shortest form of a double takes at most 24 characters. to_chars ignores the locale, so
    // the decimal mark is a point, as XML numbers require.
    char digits[32];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, static_cast<std::size_t>(end - digits));
}

// The letters of every column of a sheet, computed once.
class ColumnNames {
public:
    explicit ColumnNames(int columns) {
        m_letters.reserve(static_cast<std::size_t>(columns) + 1);
        for (int k = 1; k <= columns; ++k) {
            m_letters.push_back(XlsxWriter::columnLetters(k).toStdString());
        }
    }
    // `column` counts from 1 and must not exceed the count given to the constructor; there is no
    // range check.
    const std::string& of(int column) const {
        return m_letters[static_cast<std::size_t>(column - 1)];
    }

private:
    std::vector<std::string> m_letters;
};

// The cells of the sheet, written in place.
class SheetCells {
public:
    // Both arguments are kept by reference and must outlive this object. The caller may also
    // append to `out` directly between rows, as everything lands in the same string in call order.
    SheetCells(std::string& out, const ColumnNames& columns) : m_out(out), m_columns(columns) {}

    void rowStart(int row) {
        m_out += R"(<row r=")"sv;
        appendInt(m_out, row);
        m_out += R"(">)"sv;
        // Remembered for the cell references: every cell written until the next call gets this row
        // number.
        m_row = row;
    }
    void rowEnd() { m_out += "</row>"sv; }

    // Nothing at all for an empty text.
    void str(int column, QStringView text, int style = 0) {
        if (text.isEmpty()) {
            return;
        }
        open(column, style);
        // The text sits in the cell itself, so the package needs no shared strings part. Without
        // `xml:space` a reader could drop leading and trailing spaces.
        m_out += R"(" t="inlineStr"><is><t xml:space="preserve">)"sv;
        XlsxWriter::appendEscaped(m_out, text);
        m_out += "</t></is></c>"sv;
    }
    void num(int column, std::int64_t value, int style = 2) {
        open(column, style);
        m_out += R"("><v>)"sv;
        appendInt(m_out, value);
        m_out += "</v></c>"sv;
    }
    void real(int column, double value, int style) {
        open(column, style);
        m_out += R"("><v>)"sv;
        appendReal(m_out, value);
        m_out += "</v></c>"sv;
    }
    // Chooses the cell's type. In a numeric column an amount wins over a percentage, and both are
    // written as real numbers that a spreadsheet can add up. Everything else becomes text, with
    // `display()` used only when the cell has no text of its own. Bold picks the matching bold
    // style.
    void cell(int column, const ReportCell& c, const ReportColumn& col, bool bold = false) {
        if (col.numeric && c.amount) {
            num(column, *c.amount, bold ? 3 : 2);
        } else if (col.numeric && c.percent) {
            real(column, *c.percent, bold ? 5 : 4);
        } else if (!c.text.isEmpty()) {
            str(column, c.text, bold ? 1 : 0);
        } else {
            str(column, c.display(), bold ? 1 : 0);
        }
    }

private:
    // Writes the start of a cell and stops inside the style attribute: each caller's next piece
    // begins with the closing quote. In row 7, column 2 with style 3 gives <c r="B7" s="3.
    void open(int column, int style) {
        m_out += R"(<c r=")"sv;
        m_out += m_columns.of(column);
        appendInt(m_out, m_row);
        m_out += R"(" s=")"sv;
        // Works for one digit only, so a style index must stay within 0 to 9.
        m_out += static_cast<char>('0' + style);
    }

    std::string& m_out;
    const ColumnNames& m_columns;
    int m_row = 0;
};

// "YYYY-MM-DD HH:MM" in local time.
QString stamp(const QDateTime& at) {
    return at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Rows written between two reports of progress.
constexpr qsizetype kProgressRows = 1024;

// Writes the whole worksheet from top to bottom: title, pharmacy and range, optional note, detail
// line, blank row, summary figures with a blank row after them, column headers, data rows and
// optional totals. Adding or removing a row above the headers calls for the same change in
// `headerRow`.
std::string sheetXml(const ReportDoc& doc, const XlsxWriter::Progress& progress) {
    const int columnCount = static_cast<int>(doc.columns.size());
    const int lastColumn = std::max(1, columnCount);
    // Summary figures use column B whatever the table has.
    const ColumnNames names(std::max(lastColumn, 2));
    std::string out;
    // About what a row of short cells takes, so that the buffer seldom grows.
    out.reserve(4096 + static_cast<std::size_t>(doc.rows.size() + 1) *
                           static_cast<std::size_t>(lastColumn) * 72);
    SheetCells cells(out, names);
    // Needed before any row is written, because the frozen pane comes ahead of the sheet data in
    // the XML.
    const int header = XlsxWriter::headerRow(doc);

    out += kDecl;
    out += R"(<worksheet xmlns=")"sv;
    out += kMain;
    out += R"(" xmlns:r=")"sv;
    out += kRel;
    out += R"(">)"sv;
    out +=
        R"(<sheetViews><sheetView rightToLeft="1" tabSelected="1" workbookViewId="0"><pane ySplit=")"sv;
    // Freezes everything down to and including the header row. With the header in row 5 the split
    // is 5 and the scrolling area starts at A6.
    appendInt(out, header);
    out += R"(" topLeftCell="A)"sv;
    appendInt(out, header + 1);
    out += R"(" activePane="bottomLeft" state="frozen"/></sheetView></sheetViews>)"sv;
    out += "<cols>"sv;
    for (int k = 1; k <= columnCount; ++k) {
        // Scales the report's width and keeps it between 8 and 42: a width of 10 gives 26.0, 2
        // gives 8.0 instead of 5.2, and 20 gives 42.0 instead of 52.
        const double width = std::clamp(doc.columns[k - 1].width * 2.6, 8.0, 42.0);
        out += R"(<col min=")"sv;
        appendInt(out, k);
        out += R"(" max=")"sv;
        appendInt(out, k);
        out += R"(" width=")"sv;
        char digits[32];
        const auto [end, ec] =
            std::to_chars(digits, digits + sizeof digits, width, std::chars_format::fixed, 1);
        out.append(digits, static_cast<std::size_t>(end - digits));
        out += R"(" customWidth="1"/>)"sv;
    }
    out += "</cols><sheetData>"sv;

    int r = 1;
    cells.rowStart(r);
    cells.str(1, doc.title, 1);
    cells.rowEnd();
    ++r;
    cells.rowStart(r);
    cells.str(1, doc.pharmacyName + QStringLiteral(" · ") + doc.rangeLabel());
    cells.rowEnd();
    ++r;
    if (doc.note) {
        cells.rowStart(r);
        cells.str(1, *doc.note);
        cells.rowEnd();
        ++r;
    }
    cells.rowStart(r);
    cells.str(1, QStringLiteral("مستوى التفصيل: ") + reportDetailLabel(doc.detail) +
                     QStringLiteral(" · حُرِّر في ") + stamp(doc.generatedAt));
    cells.rowEnd();
    ++r;
    // A row with no cells still uses up a number; it separates the heading lines from what
    // follows.
    cells.rowStart(r);
    cells.rowEnd();
    ++r;
    for (const auto& figure : doc.summary) {
        cells.rowStart(r);
        cells.str(1, figure.label);
        if (figure.amount) {
            cells.num(2, *figure.amount, 2);
        } else {
            cells.str(2, figure.value);
        }
        cells.rowEnd();
        ++r;
    }
    if (!doc.summary.isEmpty()) {
        cells.rowStart(r);
        cells.rowEnd();
        ++r;
    }
    cells.rowStart(r);
    for (int k = 0; k < columnCount; ++k) {
        cells.str(k + 1, doc.columns[k].title, 1);
    }
    cells.rowEnd();
    ++r;
    const qsizetype total = doc.rows.size();
    qsizetype done = 0;
    for (const auto& reportRow : doc.rows) {
        cells.rowStart(r);
        // Cells beyond the last column are dropped, as they have no column definition; a shorter
        // row just leaves its last cells out.
        const int n = std::min<int>(int(reportRow.size()), columnCount);
        for (int k = 0; k < n; ++k) {
            cells.cell(k + 1, reportRow[k], doc.columns[k]);
        }
        cells.rowEnd();
        ++r;
        // `done` advances only when a callback is set. For 2500 rows the calls come at 1024 and
        // 2048, and the closing call after the sheet reports 2500.
        if (progress && ++done % kProgressRows == 0) {
            progress(done, total);
        }
    }
    // Taken before the totals row is written, so the filter range ends at the last data row and
    // filtering leaves the totals alone. With no data rows it equals the header row.
    const int lastRow = r - 1;
    if (doc.totals) {
        cells.rowStart(r);
        const int n = std::min<int>(int(doc.totals->size()), columnCount);
        for (int k = 0; k < n; ++k) {
            cells.cell(k + 1, (*doc.totals)[k], doc.columns[k], true);
        }
        cells.rowEnd();
        ++r;
    }
    out += R"(</sheetData><autoFilter ref="A)"sv;
    appendInt(out, header);
    out += ':';
    out += names.of(lastColumn);
    appendInt(out, lastRow);
    out += R"("/></worksheet>)"sv;
    if (progress) {
        // Runs even when there are no rows, and before the parts are compressed, so it marks the
        // end of the sheet text and not of the whole file.
        progress(total, total);
    }
    return out;
}

// The pieces are copied into the result, so the views need to live only until the call returns.
std::string withDecl(std::initializer_list<std::string_view> pieces) {
    std::string out(kDecl);
    for (const std::string_view piece : pieces) {
        out += piece;
    }
    return out;
}

std::vector<Part> packageParts(const ReportDoc& doc, const XlsxWriter::Progress& progress) {
    std::string sheet = sheetXml(doc, progress);
    std::string sheetName;
    // Cleaned as a sheet name first and escaped second, because it goes into an XML attribute; the
    // length limit then counts the real characters and not the escapes.
    XlsxWriter::appendEscaped(sheetName, XlsxWriter::sheetName(doc.title));
    std::vector<Part> parts;
    parts.reserve(6);
    parts.push_back(
        {"[Content_Types].xml"sv,
         withDecl(
             {R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></Types>)"sv})});
    parts.push_back(
        {"_rels/.rels"sv,
         withDecl({R"(<Relationships xmlns=")"sv, kPkgRel, R"("><Relationship Id="rId1" Type=")"sv,
                   kRel, R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)"sv})});
    // The sheet's `r:id` must match the id of the worksheet relationship in the next part, which
    // leads to the sheet's path.
    parts.push_back(
        {"xl/workbook.xml"sv, withDecl({R"(<workbook xmlns=")"sv, kMain, R"(" xmlns:r=")"sv, kRel,
                                        R"("><sheets><sheet name=")"sv, sheetName,
                                        R"(" sheetId="1" r:id="rId1"/></sheets></workbook>)"sv})});
    parts.push_back(
        {"xl/_rels/workbook.xml.rels"sv,
         withDecl(
             {R"(<Relationships xmlns=")"sv, kPkgRel, R"("><Relationship Id="rId1" Type=")"sv, kRel,
              R"(/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type=")"sv,
              kRel, R"(/styles" Target="styles.xml"/></Relationships>)"sv})});
    // Cells name their style by position in `cellXfs`: 0 plain, 1 bold, 2 grouped integer, 3 the
    // same in bold, 4 percentage, 5 the same in bold. Reordering the list changes the look of
    // every cell. The percent sign in the format is quoted, so it is only shown and does not
    // multiply: 12.5 appears as 12.5%.
    parts
        .push_back({"xl/styles.xml"sv,
                    withDecl({R"(<styleSheet xmlns=")"sv, kMain,
                              R"("><numFmts count="2"><numFmt numFmtId="164" formatCode="#,##0"/><numFmt numFmtId="165" formatCode="0.0&quot;%&quot;"/></numFmts><fonts count="2"><font><sz val="11"/><name val="Calibri"/></font><font><b/><sz val="11"/><name val="Calibri"/></font></fonts><fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills><borders count="1"><border/></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs><cellXfs count="6"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/><xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/><xf numFmtId="164" fontId="1" fillId="0" borderId="0" xfId="0" applyNumberFormat="1" applyFont="1"/><xf numFmtId="165" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/><xf numFmtId="165" fontId="1" fillId="0" borderId="0" xfId="0" applyNumberFormat="1" applyFont="1"/></cellXfs><cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>)"sv})});
    parts.push_back({"xl/worksheets/sheet1.xml"sv, std::move(sheet)});
    return parts;
}

struct ZipEntry {
    std::string_view name;
    std::string_view content;
};

// Writes each entry as a local header, name and deflated data, then the central directory that
// repeats the headers with their offsets, then the end record. All sizes and offsets are 32-bit
// fields, and all entries carry the same time.
QByteArray zipEntries(const std::vector<ZipEntry>& entries, const QDateTime& time) {
    const QDateTime local = time.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    // The DOS format packs hour, minute and two-second steps into 16 bits: 14:35:20 gives 28672 +
    // 1120 + 10 = 29802.
    const std::uint32_t dosTime = t.hour() * 2048 + t.minute() * 32 + t.second() / 2;
    // Years count from 1980 in the upper seven bits, then month and day: 2024-03-15 gives 22528 +
    // 96 + 15 = 22639. An earlier year is stored as 1980, with its month and day kept.
    const std::uint32_t dosDate =
        (d.year() < 1980 ? 0 : (d.year() - 1980) * 512) + d.month() * 32 + d.day();
    struct Written {
        std::uint32_t crc = 0;
        std::uint32_t compressed = 0;
        std::uint32_t size = 0;
        std::uint32_t offset = 0;
    };
    std::vector<Written> written;
    written.reserve(entries.size());
    std::size_t text = 0;
    for (const ZipEntry& entry : entries) {
        text += entry.content.size();
    }
    QByteArray out;
    // Deflated markup is a fraction of its text; the buffer grows past this
    // only for the scratch room of the part being deflated.
    out.reserve(static_cast<qsizetype>(text / 4 + 4096));
    for (const ZipEntry& entry : entries) {
        Written w;
        w.crc = crcOf(entry.content);
        w.size = static_cast<std::uint32_t>(entry.content.size());
        // Measured before the signature is appended, since the directory must point at the start
        // of the local header.
        w.offset = static_cast<std::uint32_t>(out.size());
        out.append("\x50\x4B\x03\x04", 4);
        u16(out, 20);
        u16(out, 0);
        // Method 8 is deflate and must match what `deflateOnto` produces.
        u16(out, 8);
        u16(out, dosTime);
        u16(out, dosDate);
        u32(out, w.crc);
        // The compressed size is not known yet, so a zero holds its place until the data is
        // written. An offset is kept, not a pointer, because the buffer may move while it grows.
        const qsizetype compressedAt = out.size();
        u32(out, 0);
        u32(out, w.size);
        u16(out, static_cast<std::uint32_t>(entry.name.size()));
        u16(out, 0);
        out.append(entry.name.data(), static_cast<qsizetype>(entry.name.size()));
        w.compressed = deflateOnto(out, entry.content);
        putU32(out, compressedAt, w.compressed);
        written.push_back(w);
    }
    const auto directoryOffset = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Written& w = written[i];
        out.append("\x50\x4B\x01\x02", 4);
        u16(out, 20);
        u16(out, 20);
        u16(out, 0);
        u16(out, 8);
        u16(out, dosTime);
        u16(out, dosDate);
        u32(out, w.crc);
        u32(out, w.compressed);
        u32(out, w.size);
        u16(out, static_cast<std::uint32_t>(entries[i].name.size()));
        u16(out, 0);
        // These zeros are the lengths of the extra field and comment, the disk number and the
        // internal attributes; the 32-bit zero after them is the external attributes.
        u16(out, 0);
        u16(out, 0);
        u16(out, 0);
        u32(out, 0);
        u32(out, w.offset);
        out.append(entries[i].name.data(), static_cast<qsizetype>(entries[i].name.size()));
    }
    // Computed before the end record is appended, so it covers the directory entries alone.
    const auto directorySize = static_cast<std::uint32_t>(out.size()) - directoryOffset;
    out.append("\x50\x4B\x05\x06", 4);
    u16(out, 0);
    u16(out, 0);
    u16(out, static_cast<std::uint32_t>(entries.size()));
    u16(out, static_cast<std::uint32_t>(entries.size()));
    u32(out, directorySize);
    u32(out, directoryOffset);
    u16(out, 0);
    return out;
}

}  // namespace

QString XlsxWriter::columnLetters(int column) {
    QString out;
    while (column > 0) {
        // Column letters have no zero digit, hence the minus one in both steps. For 28 the
        // remainder is 1 (B) and 1 is left, which gives A: "AB". Column 26 gives "Z" and stops.
        // Zero or less gives an empty string.
        const int rem = (column - 1) % 26;
        out.prepend(QChar(u'A' + rem));
        column = (column - 1) / 26;
    }
    return out;
}

// Appends UTF-16 text as UTF-8 that can stand both in XML text and in a quoted attribute. Control
// characters other than tab and line breaks, unpaired surrogates and noncharacters are left out
// silently, so one bad character does not make the part unreadable.
void XlsxWriter::appendEscaped(std::string& out, QStringView text) {
    const char16_t* units = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = units[i];
        if (u < 0x80) {
            switch (u) {
                case u'&':
                    out += "&amp;"sv;
                    break;
                case u'"':
                    out += "&quot;"sv;
                    break;
                case u'<':
                    out += "&lt;"sv;
                    break;
                case u'>':
                    out += "&gt;"sv;
                    break;
                case u'\t':
                case u'\n':
                case u'\r':
                    out += static_cast<char>(u);
                    break;
                default:
                    if (u >= 0x20) {
                        out += static_cast<char>(u);
                    }
                    break;
            }
            continue;
        }
        char32_t cp = u;
        if (QChar::isHighSurrogate(u)) {
            // An unpaired high surrogate is skipped alone; the unit after it is still looked at in
            // its own right.
            if (i + 1 >= n || !QChar::isLowSurrogate(units[i + 1])) {
                continue;
            }
            cp = QChar::surrogateToUcs4(u, units[++i]);
        } else if (QChar::isLowSurrogate(u)) {
            continue;
        }
        // The second test catches the last two code points of every plane, such as U+FFFF and
        // U+1FFFF.
        if ((cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE) {
            continue;
        }
        // Two, three or four bytes depending on the size of the code point: U+0645 becomes D9 85.
        if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
}

QString XlsxWriter::escape(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()) * 2);
    appendEscaped(out, text);
    return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
}

QString XlsxWriter::sheetName(const QString& title) {
    QString name = title;
    for (const QChar c : {u':', u'\\', u'/', u'?', u'*', u'[', u']'}) {
        name.replace(c, QLatin1Char(' '));
    }
    // Trimming comes after the replacement, so a title made only of forbidden characters ends up
    // empty and gets the fallback name.
    name = name.trimmed();
    if (name.isEmpty()) {
        return QStringLiteral("التقرير");
    }
    // Spreadsheet programs accept at most 31 characters in a sheet name.
    if (name.size() > 31) {
        // Never half a surrogate pair at the cut.
        int cut = 31;
        if (name.at(cut - 1).isHighSurrogate()) {
            --cut;
        }
        name = name.left(cut);
    }
    return name;
}

std::uint32_t XlsxWriter::crc32(const QByteArray& bytes) {
    return crcOf(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

int XlsxWriter::headerRow(const ReportDoc& doc) {
    // Four fixed rows (title, pharmacy, detail line, blank), the optional note, the figures with
    // their blank row, then the header itself. A note and three figures give 4 + 1 + 3 + 1 + 1 =
    // 10.
    return 4 + (doc.note ? 1 : 0) + int(doc.summary.size()) + (doc.summary.isEmpty() ? 0 : 1) + 1;
}

QList<XlsxWriter::Entry> XlsxWriter::parts(const ReportDoc& doc, const Progress& progress) {
    QList<Entry> out;
    for (const Part& part : packageParts(doc, progress)) {
        out.append({QString::fromUtf8(part.name.data(), static_cast<qsizetype>(part.name.size())),
                    QByteArray(part.content.data(), static_cast<qsizetype>(part.content.size()))});
    }
    return out;
}

QByteArray XlsxWriter::zip(const QList<Entry>& entries, const QDateTime& time) {
    // Owns the UTF-8 names that the views point into, so it has to live until the archive is
    // built.
    std::vector<QByteArray> names;
    names.reserve(static_cast<std::size_t>(entries.size()));
    std::vector<ZipEntry> views;
    views.reserve(static_cast<std::size_t>(entries.size()));
    for (const Entry& entry : entries) {
        names.push_back(entry.name.toUtf8());
        views.push_back({std::string_view(names.back().constData(),
                                          static_cast<std::size_t>(names.back().size())),
                         std::string_view(entry.content.constData(),
                                          static_cast<std::size_t>(entry.content.size()))});
    }
    return zipEntries(views, time);
}

QByteArray XlsxWriter::fromReport(const ReportDoc& doc, const Progress& progress) {
    const std::vector<Part> parts = packageParts(doc, progress);
    std::vector<ZipEntry> views;
    views.reserve(parts.size());
    // Must stay a reference: the views point into the elements of `parts`, and a copy made by the
    // loop would be gone before `zipEntries` reads it.
    for (const Part& part : parts) {
        views.push_back({part.name, part.content});
    }
    return zipEntries(views, doc.generatedAt);
}

}  // namespace velora
