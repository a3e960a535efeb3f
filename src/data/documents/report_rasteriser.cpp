/*
 * Lays out a report's text, splits its rows over pages and paints each page into a raster. plan()
 * lays out the header and rows through a cache that lives for that call and picks the page breaks
 * from the measured heights; paintPage then draws those same paragraphs. The heights plan()
 * reserves for the title block, running head, gaps and footer are repeated as steps in the
 * painting code, so the two must change together. paginate and renderNow share plan() and so agree
 * on the breaks.
 */
#include "data/documents/report_rasteriser.h"
#include "domain/common/bidi_text.h"

#include <QHash>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/utils/errors.h"
#include "data/documents/document_parts_p.h"
#include "data/printing/doc_rasteriser.h"
#include "data/printing/paragraph.h"

namespace velora {

namespace {

// Start and end follow the text's direction: end is the right edge for left-to-right text and the
// left edge for right-to-left text.
enum class Align { start, center, end };

// A laid-out paragraph and where it sits in its box: `dx` from the box's
// left edge (end-aligned text is laid out to its own width and moved).
struct Laid {
    // Shared, so that copies of a cached cell in many rows draw one paragraph, which also outlives
    // the cache.
    std::shared_ptr<Paragraph> paragraph;
    qreal dx = 0;
    qreal height() const { return paragraph->height(); }
    void draw(QPainter& p, qreal x, qreal y) const { paragraph->draw(p, QPointF(x + dx, y)); }
};

Laid lay(const QString& text, bool bold, bool ltr, int size, qreal width,
         std::optional<Align> align = std::nullopt, bool mono = false) {
    // The clamp below needs an upper bound of at least 1.
    width = std::max<qreal>(width, 1);
    ParagraphStyle style;
    style.font = mono ? DocRasteriser::figureFace(size, bold) : DocRasteriser::textFace(size, bold);
    style.rightToLeft = !ltr;
    style.lineHeight = 1.25;
    style.maxLines = 2;
    // Right-to-left text starts at the right; left-to-right text is put at
    // the end, which is the right as well.
    const Align a = align.value_or(ltr ? Align::end : Align::start);
    style.align = a == Align::center ? ParagraphAlign::center : ParagraphAlign::start;
    auto full = std::make_shared<Paragraph>(text, style, width);
    const bool endIsLeft = !ltr;
    if (a != Align::end) {
        return {full, 0};
    }
    // With a width of 300 and a longest line of 80.4, `own` is 82: a single left-to-right line
    // moves 218 to the right, a right-to-left one 218 to the left.
    const qreal own = std::clamp<qreal>(std::ceil(full->longestLine()) + 1, 1, width);
    if (full->lineCount() <= 1) {
        // One line sits at its start edge: moving the box is enough.
        return {full, endIsLeft ? -(width - own) : width - own};
    }
    auto fitted = std::make_shared<Paragraph>(text, style, own);
    return {fitted, endIsLeft ? 0 : width - own};
}

// The cells laid out so far, by everything that decides their layout: a
// report repeats many cells (a kind, a party, a date, a zero), and each is
// laid out once and drawn wherever it appears.
class LaidCells {
public:
    // The text comes last, after the separator, so nothing in it can be mistaken for another
    // field. A plain "0" in a numeric column 180 wide at size 24 has the key "180-lm24|0".
    // Alignment is left out because cells are always laid out with the default; a cell with its
    // own alignment would need it in the key.
    Laid get(const QString& text, bool bold, bool ltr, int size, qreal width, bool mono) {
        QString key;
        key.reserve(text.size() + 24);
        key += QString::number(width, 'g', 17);
        key += QChar(bold ? u'b' : u'-');
        key += QChar(ltr ? u'l' : u'-');
        key += QChar(mono ? u'm' : u'-');
        key += QString::number(size);
        key += QChar(u'|');
        key += text;
        auto it = m_laid.constFind(key);
        if (it == m_laid.constEnd()) {
            it = m_laid.insert(key, lay(text, bold, ltr, size, width, std::nullopt, mono));
        }
        return *it;
    }

private:
    QHash<QString, Laid> m_laid;
};

struct LaidRow {
    std::vector<Laid> cells;
    qreal height = 0;
    bool isTotals = false;
};

LaidRow layRow(LaidCells& laidCells, const QList<ReportCell>& cells,
               const QList<ReportColumn>& columns, const QList<qreal>& widths, int size,
               bool bold = false) {
    LaidRow row;
    row.cells.reserve(static_cast<std::size_t>(columns.size()));
    qreal tallest = 0;
    // One cell is laid out per column: a short row is filled with empty text, and cells beyond the
    // last column are dropped.
    for (int k = 0; k < columns.size(); ++k) {
        const ReportColumn& col = columns[k];
        const QString text = k < cells.size() ? cells[k].display() : QString();
        Laid laid = laidCells.get(text, bold, col.numeric || col.ltr, size,
                                  std::max<qreal>(1, widths[k] - 20), col.numeric);
        tallest = std::max(tallest, laid.height());
        row.cells.push_back(std::move(laid));
    }
    // The 18 is the padding above and below, of which paintRow leaves 9 at the top. The 20 taken
    // off each width is likewise its 10 on either side.
    row.height = tallest + 18;
    return row;
}

// The header: each column's title in the column's own direction and face.
LaidRow layHeader(LaidCells& laidCells, const QList<ReportColumn>& columns,
                  const QList<qreal>& widths) {
    QList<ReportCell> titles;
    for (const ReportColumn& c : columns) {
        titles.append(ReportCell{c.title, {}, {}});
    }
    return layRow(laidCells, titles, columns, widths, 25, true);
}

}  // namespace

QList<qreal> ReportRasteriser::columnWidths(const QList<ReportColumn>& columns) const {
    qreal total = 0;
    for (const ReportColumn& c : columns) {
        total += c.width;
    }
    QList<qreal> widths;
    for (const ReportColumn& c : columns) {
        // Widths stay fractional so that they add up to the content width: on portrait A4 (1466)
        // weights 1, 2 and 3 give about 244.3, 488.7 and 733. Weights that add up to 0 give zero
        // widths instead of a division by zero.
        widths.append(total > 0 ? c.width * m_page.contentWidth() / total : 0);
    }
    return widths;
}

int ReportRasteriser::titleBlockHeight(const ReportDoc& doc) {
    // These are the sums of paintTitleBlock's steps: 56 + 34 + 47 = 137, 29 more for a note, and
    // 82 + 10 = 92 for the figures. A step changed there must be changed here, or the page breaks
    // no longer fit what is painted.
    return (doc.note ? 166 : 137) + (doc.summary.isEmpty() ? 0 : 92);
}

namespace {

struct Plan {
    LaidRow header;
    std::vector<LaidRow> rows;  // the totals row last, marked
    QList<QList<int>> pages;
};

// Rows laid out (or painted) between two reports of progress.
constexpr std::size_t kRasteriserProgressRows = 64;

Plan plan(const ReportDoc& doc, const PageProfile& page, const QList<qreal>& widths,
          const ReportRasteriser::Progress& progress = {}) {
    Plan out;
    LaidCells laidCells;
    out.header = layHeader(laidCells, doc.columns, widths);
    out.rows.reserve(static_cast<std::size_t>(doc.rows.size()) + 1);
    // Laying out is the first half of the work, painting the second.
    const auto units = 2.0 * static_cast<double>(std::max<qsizetype>(doc.rows.size() + 1, 1));
    for (const auto& r : doc.rows) {
        out.rows.push_back(layRow(laidCells, r, doc.columns, widths, 24));
        // With 199 rows there are 400 units, so the first report, after 64 rows, says 0.16.
        if (progress && out.rows.size() % kRasteriserProgressRows == 0) {
            progress(static_cast<double>(out.rows.size()) / units);
        }
    }
    if (doc.totals) {
        LaidRow t = layRow(laidCells, *doc.totals, doc.columns, widths, 24, true);
        t.isTotals = true;
        out.rows.push_back(std::move(t));
    }
    // The room between the top margin and the footer's rule, which paintPage draws 27 + 12 = 39
    // above the bottom margin. Portrait A4 leaves 2339 - 188 - 39 = 2112.
    const qreal body = page.height - 2 * page.margin - 39;
    const qreal hh = out.header.height;
    qreal used = ReportRasteriser::titleBlockHeight(doc) + hh;
    QList<int> current;
    for (int i = 0; i < static_cast<int>(out.rows.size()); ++i) {
        const LaidRow& r = out.rows[i];
        // The 8 is the gap paintPage leaves above the totals row.
        const qreal g = r.isTotals ? r.height + 8 : r.height;
        // A page takes at least one row, so a row taller than the room left still gets placed and
        // no empty page is made before it.
        if (used + g > body && !current.isEmpty()) {
            out.pages.append(current);
            current.clear();
            // The 52 is the running head that replaces the title block after page 1.
            used = hh + 52;
        }
        current.append(i);
        used += g;
    }
    // Added even when empty, so a report with neither rows nor totals still has one page for its
    // header and message.
    out.pages.append(current);
    return out;
}

void paintRow(QPainter& p, const LaidRow& row, const QList<qreal>& widths, qreal top, qreal right) {
    // Starts at the right edge and steps left by each width before drawing, which makes column 0
    // the rightmost.
    qreal x = right;
    for (size_t k = 0; k < row.cells.size(); ++k) {
        x -= widths[static_cast<int>(k)];
        row.cells[k].draw(p, x + 10, top + 9);
    }
}

// `bottom` is a coordinate, not a thickness.
void rule(QPainter& p, qreal x, qreal top, qreal width, qreal bottom) {
    p.fillRect(QRectF(x, top, width, bottom - top), Qt::black);
}

qreal paintTitleBlock(QPainter& p, const PageProfile& page, const ReportDoc& doc, qreal top) {
    const qreal m = page.margin;
    const qreal wc = page.contentWidth();
    qreal y = top;
    lay(doc.title, true, false, 46, wc).draw(p, m, y);
    y += 56;
    lay(doc.pharmacyName + QStringLiteral(" · ") + doc.rangeLabel(), false, false, 26, wc)
        .draw(p, m, y);
    y += 34;
    if (doc.note) {
        lay(*doc.note, false, false, 21, wc).draw(p, m, y);
        y += 29;
    }
    lay(QStringLiteral("مستوى التفصيل: ") + reportDetailLabel(doc.detail) +
            QStringLiteral(" · حُرِّر في ") + isolate(document_parts::stamp(doc.generatedAt)),
        false, false, 21, wc)
        .draw(p, m, y);
    y += 47;
    if (doc.summary.isEmpty()) {
        return y;
    }
    const qreal c = wc / doc.summary.size();
    for (int i = 0; i < doc.summary.size(); ++i) {
        // Figures also run from the right: with four on portrait A4 each gets 366.5, and the first
        // starts at 1193.5.
        const qreal x = page.width - m - (i + 1) * c;
        lay(doc.summary[i].label, false, false, 22, c - 12).draw(p, x, y);
        lay(doc.summary[i].value, true, true, 34, c - 12, Align::end, true).draw(p, x, y + 28);
    }
    y += 82;
    rule(p, m, y, wc, y + 1);
    return y + 10;
}

Raster paintPage(const ReportDoc& doc, const PageProfile& page, const Plan& plan,
                 const QList<qreal>& widths, int number) {
    // Qt's own pixel format: painting needs no conversion of every span.
    QImage canvas(page.width, page.height, QImage::Format_ARGB32_Premultiplied);
    // QImage is null when its size is not positive or its memory cannot be had.
    if (canvas.isNull() || canvas.constBits() == nullptr) {
        throw StateError(QStringLiteral("offscreen report canvas produced no pixels"));
    }
    canvas.fill(Qt::white);
    const qreal m = page.margin;
    const qreal wc = page.contentWidth();
    {
        // The painter lives in its own block so that it has finished with the canvas before the
        // pixels are read.
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setPen(Qt::black);
        qreal y = m;
        if (number == 1) {
            y = paintTitleBlock(p, page, doc, m);
        } else {
            lay(doc.title + QStringLiteral(" — ") + doc.rangeLabel(), true, false, 26, wc)
                .draw(p, m, m);
            y = m + 52;
        }
        paintRow(p, plan.header, widths, y, page.width - m);
        y += plan.header.height;
        rule(p, m, y - 4, wc, y - 1);
        for (const int i : plan.pages[number - 1]) {
            const LaidRow& row = plan.rows[static_cast<size_t>(i)];
            if (row.isTotals) {
                y += 8;
                rule(p, m, y - 6, wc, y - 3);
            }
            paintRow(p, row, widths, y, page.width - m);
            y += row.height;
            if (!row.isTotals) {
                rule(p, m, y - 1, wc, y);
            }
        }
        if (doc.rows.isEmpty()) {
            lay(QStringLiteral("لا توجد حركات في هذه المدة"), false, false, 24, wc, Align::center)
                .draw(p, m, y + 40);
        }
        const qreal f = page.height - m - 27;
        rule(p, m, f - 12, wc, f - 11);
        lay(doc.pharmacyName + QStringLiteral(" · ") +
                isolate(document_parts::stamp(doc.generatedAt)),
            false, false, 21, wc)
            .draw(p, m, f);
        // The page count is known here because all rows are paged before any page is painted. End
        // alignment puts this at the left, opposite the pharmacy name on the same line.
        lay(QStringLiteral("صفحة ") + QString::number(number) + QStringLiteral(" من ") +
                QString::number(plan.pages.size()),
            false, false, 21, wc, Align::end)
            .draw(p, m, f);
    }
    // Painting over an opaque white fill leaves each pixel opaque, so premultiplied values equal
    // plain ARGB ones.
    return Raster::fromArgb32(canvas.constBits(), static_cast<std::size_t>(canvas.bytesPerLine()),
                              canvas.width(), canvas.height());
}

}  // namespace

QList<QList<int>> ReportRasteriser::paginate(const ReportDoc& doc) const {
    return plan(doc, m_page, columnWidths(doc.columns)).pages;
}

QList<Raster> ReportRasteriser::renderNow(const ReportDoc& doc, const Progress& progress) const {
    const QList<qreal> widths = columnWidths(doc.columns);
    const Plan laid = plan(doc, m_page, widths, progress);
    const auto units = 2.0 * static_cast<double>(std::max<qsizetype>(doc.rows.size() + 1, 1));
    double done = units / 2;
    QList<Raster> pages;
    for (int n = 1; n <= laid.pages.size(); ++n) {
        // Each page image is released as soon as its raster exists.
        pages.append(paintPage(doc, m_page, laid, widths, n));
        if (progress) {
            // Page lists include the totals row: 199 rows with totals go from 200 to 400 units,
            // but without totals stop at 399, so the closing call reports the full 1.0.
            done += static_cast<double>(laid.pages[n - 1].size());
            progress(std::min(done / units, 1.0));
        }
    }
    if (progress) {
        progress(1.0);
    }
    return pages;
}

// Takes the report by value so the coroutine owns its copy. Nothing is awaited, so the rendering
// runs in one go on the thread that runs the coroutine.
QCoro::Task<QList<Raster>> ReportRasteriser::render(ReportDoc doc) const {
    co_return renderNow(doc);
}

}  // namespace velora
