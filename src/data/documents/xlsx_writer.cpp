#include "data/documents/xlsx_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace velora {

namespace {

const QString kDecl = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)");
const QString kMain = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString kRel =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kPkgRel =
    QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");

const std::array<std::uint32_t, 256>& crcTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[i] = c;
        }
        return t;
    }();
    return table;
}

// Raw deflate (no zlib header or trailer) at level 9.
QByteArray deflateRaw(const QByteArray& input) {
    z_stream zs{};
    if (deflateInit2(&zs, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("zlib deflateInit2 failed");
    }
    QByteArray out(static_cast<qsizetype>(deflateBound(&zs, static_cast<uLong>(input.size()))),
                   Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    zs.avail_in = static_cast<uInt>(input.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    const auto produced = static_cast<qsizetype>(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) {
        throw std::runtime_error("zlib deflate failed");
    }
    out.truncate(produced);
    return out;
}

void u16(QByteArray& out, std::uint32_t v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

void u32(QByteArray& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out += char((v >> (8 * i)) & 0xFF);
    }
}

QString ref(int column, int row) {
    return XlsxWriter::columnLetters(column) + QString::number(row);
}

QString str(int column, int row, const QString& text, int style = 0) {
    if (text.isEmpty()) {
        return {};
    }
    return QStringLiteral(
               R"(<c r="%1" s="%2" t="inlineStr"><is><t xml:space="preserve">%3</t></is></c>)")
        .arg(ref(column, row))
        .arg(style)
        .arg(XlsxWriter::escape(text));
}

QString shortestReal(double v) {
    for (int precision = 1; precision <= 17; ++precision) {
        const QString candidate = QString::number(v, 'g', precision);
        if (candidate.toDouble() == v) {
            return candidate;
        }
    }
    return QString::number(v, 'g', 17);
}

QString xlsxWriterNum(int column, int row, const QString& value, int style = 2) {
    return QStringLiteral(R"(<c r="%1" s="%2"><v>%3</v></c>)")
        .arg(ref(column, row))
        .arg(style)
        .arg(value);
}

QString cell(int column, int row, const ReportCell& c, const ReportColumn& col, bool bold = false) {
    if (col.numeric && c.amount) {
        return xlsxWriterNum(column, row, QString::number(*c.amount), bold ? 3 : 2);
    }
    if (col.numeric && c.percent) {
        return xlsxWriterNum(column, row, shortestReal(*c.percent), bold ? 5 : 4);
    }
    return str(column, row, c.display(), bold ? 1 : 0);
}

QString rowXml(int row, const QString& cells) {
    return QStringLiteral(R"(<row r="%1">%2</row>)").arg(row).arg(cells);
}

// "YYYY-MM-DD HH:MM" in local time.
QString stamp(const QDateTime& at) {
    return at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString sheetXml(const ReportDoc& doc) {
    QString rows;
    int r = 1;
    rows += rowXml(r, str(1, r, doc.title, 1));
    ++r;
    rows += rowXml(r, str(1, r, doc.pharmacyName + QStringLiteral(" · ") + doc.rangeLabel()));
    ++r;
    if (doc.note) {
        rows += rowXml(r, str(1, r, *doc.note));
        ++r;
    }
    rows += rowXml(r, str(1, r,
                          QStringLiteral("مستوى التفصيل: ") + reportDetailLabel(doc.detail) +
                              QStringLiteral(" · حُرِّر في ") + stamp(doc.generatedAt)));
    ++r;
    rows += rowXml(r, QString());
    ++r;
    for (const auto& figure : doc.summary) {
        QString cells = str(1, r, figure.label);
        cells += figure.amount ? xlsxWriterNum(2, r, QString::number(*figure.amount), 2)
                               : str(2, r, figure.value);
        rows += rowXml(r, cells);
        ++r;
    }
    if (!doc.summary.isEmpty()) {
        rows += rowXml(r, QString());
        ++r;
    }
    const int header = r;
    QString head;
    for (int k = 0; k < doc.columns.size(); ++k) {
        head += str(k + 1, r, doc.columns[k].title, 1);
    }
    rows += rowXml(r, head);
    ++r;
    for (const auto& reportRow : doc.rows) {
        QString cells;
        const int n = std::min<int>(int(reportRow.size()), int(doc.columns.size()));
        for (int k = 0; k < n; ++k) {
            cells += cell(k + 1, r, reportRow[k], doc.columns[k]);
        }
        rows += rowXml(r, cells);
        ++r;
    }
    const int lastRow = r - 1;
    if (doc.totals) {
        QString cells;
        const int n = std::min<int>(int(doc.totals->size()), int(doc.columns.size()));
        for (int k = 0; k < n; ++k) {
            cells += cell(k + 1, r, (*doc.totals)[k], doc.columns[k], true);
        }
        rows += rowXml(r, cells);
        ++r;
    }
    QString cols;
    for (int k = 0; k < doc.columns.size(); ++k) {
        const double width = std::clamp(doc.columns[k].width * 2.6, 8.0, 42.0);
        cols += QStringLiteral(R"(<col min="%1" max="%1" width="%2" customWidth="1"/>)")
                    .arg(k + 1)
                    .arg(QString::number(width, 'f', 1));
    }
    const int lastColumn = std::max<int>(1, int(doc.columns.size()));
    QString out = kDecl;
    out += QStringLiteral(R"(<worksheet xmlns="%1" xmlns:r="%2">)").arg(kMain, kRel);
    out +=
        QStringLiteral(
            R"(<sheetViews><sheetView rightToLeft="1" tabSelected="1" workbookViewId="0"><pane ySplit="%1" topLeftCell="A%2" activePane="bottomLeft" state="frozen"/></sheetView></sheetViews>)")
            .arg(header)
            .arg(header + 1);
    out += QStringLiteral("<cols>") + cols + QStringLiteral("</cols>");
    out += QStringLiteral("<sheetData>") + rows + QStringLiteral("</sheetData>");
    out += QStringLiteral(R"(<autoFilter ref="A%1:%2%3"/>)")
               .arg(header)
               .arg(XlsxWriter::columnLetters(lastColumn))
               .arg(lastRow);
    out += QStringLiteral("</worksheet>");
    return out;
}

}  // namespace

QString XlsxWriter::columnLetters(int column) {
    QString out;
    while (column > 0) {
        const int rem = (column - 1) % 26;
        out.prepend(QChar(u'A' + rem));
        column = (column - 1) / 26;
    }
    return out;
}

QString XlsxWriter::escape(const QString& text) {
    QString out;
    out.reserve(text.size());
    const auto ucs4 = text.toUcs4();
    for (const char32_t cp : ucs4) {
        switch (cp) {
            case U'&':
                out += QStringLiteral("&amp;");
                continue;
            case U'"':
                out += QStringLiteral("&quot;");
                continue;
            case U'<':
                out += QStringLiteral("&lt;");
                continue;
            case U'>':
                out += QStringLiteral("&gt;");
                continue;
            case U'\t':
            case U'\n':
            case U'\r':
                out += QChar(char16_t(cp));
                continue;
            default:
                break;
        }
        if (cp < 0x20) {
            continue;
        }
        out += QString::fromUcs4(&cp, 1);
    }
    return out;
}

QString XlsxWriter::sheetName(const QString& title) {
    QString name = title;
    for (const QChar c : {u':', u'\\', u'/', u'?', u'*', u'[', u']'}) {
        name.replace(c, QLatin1Char(' '));
    }
    name = name.trimmed();
    if (name.isEmpty()) {
        return QStringLiteral("التقرير");
    }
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
    const auto& table = crcTable();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char b : bytes) {
        c = table[(c ^ static_cast<std::uint8_t>(b)) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

int XlsxWriter::headerRow(const ReportDoc& doc) {
    return 4 + (doc.note ? 1 : 0) + int(doc.summary.size()) + (doc.summary.isEmpty() ? 0 : 1) + 1;
}

QList<XlsxWriter::Entry> XlsxWriter::parts(const ReportDoc& doc) {
    const QString types =
        kDecl +
        QStringLiteral(
            R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></Types>)");
    const QString rels =
        kDecl +
        QStringLiteral(
            R"(<Relationships xmlns="%1"><Relationship Id="rId1" Type="%2/officeDocument" Target="xl/workbook.xml"/></Relationships>)")
            .arg(kPkgRel, kRel);
    const QString workbook =
        kDecl +
        QStringLiteral(
            R"(<workbook xmlns="%1" xmlns:r="%2"><sheets><sheet name="%3" sheetId="1" r:id="rId1"/></sheets></workbook>)")
            .arg(kMain, kRel, escape(sheetName(doc.title)));
    const QString workbookRels =
        kDecl +
        QStringLiteral(
            R"(<Relationships xmlns="%1"><Relationship Id="rId1" Type="%2/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="%2/styles" Target="styles.xml"/></Relationships>)")
            .arg(kPkgRel, kRel);
    const QString styles =
        kDecl +
        QStringLiteral(
            R"(<styleSheet xmlns="%1"><numFmts count="2"><numFmt numFmtId="164" formatCode="#,##0"/><numFmt numFmtId="165" formatCode="0.0&quot;%&quot;"/></numFmts><fonts count="2"><font><sz val="11"/><name val="Calibri"/></font><font><b/><sz val="11"/><name val="Calibri"/></font></fonts><fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills><borders count="1"><border/></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs><cellXfs count="6"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/><xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/><xf numFmtId="164" fontId="1" fillId="0" borderId="0" xfId="0" applyNumberFormat="1" applyFont="1"/><xf numFmtId="165" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/><xf numFmtId="165" fontId="1" fillId="0" borderId="0" xfId="0" applyNumberFormat="1" applyFont="1"/></cellXfs><cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>)")
            .arg(kMain);
    return {{QStringLiteral("[Content_Types].xml"), types},
            {QStringLiteral("_rels/.rels"), rels},
            {QStringLiteral("xl/workbook.xml"), workbook},
            {QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRels},
            {QStringLiteral("xl/styles.xml"), styles},
            {QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml(doc)}};
}

QByteArray XlsxWriter::zip(const QList<Entry>& entries, const QDateTime& time) {
    const QDateTime local = time.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    const std::uint32_t dosTime = t.hour() * 2048 + t.minute() * 32 + t.second() / 2;
    const std::uint32_t dosDate =
        (d.year() < 1980 ? 0 : (d.year() - 1980) * 512) + d.month() * 32 + d.day();
    QByteArray out;
    QByteArray directory;
    for (const auto& entry : entries) {
        const QByteArray u = entry.content.toUtf8();
        const QByteArray c = deflateRaw(u);
        const QByteArray n = entry.name.toUtf8();
        const std::uint32_t crc = crc32(u);
        const auto offset = static_cast<std::uint32_t>(out.size());
        out += QByteArray("\x50\x4B\x03\x04", 4);
        u16(out, 20);
        u16(out, 0);
        u16(out, 8);
        u16(out, dosTime);
        u16(out, dosDate);
        u32(out, crc);
        u32(out, static_cast<std::uint32_t>(c.size()));
        u32(out, static_cast<std::uint32_t>(u.size()));
        u16(out, static_cast<std::uint32_t>(n.size()));
        u16(out, 0);
        out += n;
        out += c;

        directory += QByteArray("\x50\x4B\x01\x02", 4);
        u16(directory, 20);
        u16(directory, 20);
        u16(directory, 0);
        u16(directory, 8);
        u16(directory, dosTime);
        u16(directory, dosDate);
        u32(directory, crc);
        u32(directory, static_cast<std::uint32_t>(c.size()));
        u32(directory, static_cast<std::uint32_t>(u.size()));
        u16(directory, static_cast<std::uint32_t>(n.size()));
        u16(directory, 0);
        u16(directory, 0);
        u16(directory, 0);
        u16(directory, 0);
        u32(directory, 0);
        u32(directory, offset);
        directory += n;
    }
    const auto directoryOffset = static_cast<std::uint32_t>(out.size());
    out += directory;
    out += QByteArray("\x50\x4B\x05\x06", 4);
    u16(out, 0);
    u16(out, 0);
    u16(out, static_cast<std::uint32_t>(entries.size()));
    u16(out, static_cast<std::uint32_t>(entries.size()));
    u32(out, static_cast<std::uint32_t>(directory.size()));
    u32(out, directoryOffset);
    u16(out, 0);
    return out;
}

QByteArray XlsxWriter::fromReport(const ReportDoc& doc) {
    return zip(parts(doc), doc.generatedAt);
}

}  // namespace velora
