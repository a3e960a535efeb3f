/*
 * Turns a PrintDoc into pixels in two passes. layoutOf walks the blocks from top to bottom with a
 * running y and records text and rectangles as positioned operations, all in printer dots; paint
 * then draws that list on a white canvas at a chosen scale and hands the bytes to the image type's
 * reader. The 1-bit and greyscale outputs share the same layout and differ in scale and reader.
 * Font families are resolved once per process, so the font set-up has to run before the first face
 * is requested.
 */
#include "data/printing/doc_rasteriser.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/utils/errors.h"
#include "data/printing/code128.h"
#include "data/printing/paragraph.h"

namespace velora {

namespace {

// Dots kept free on the left and right; also the left edge of a rule that names none.
constexpr int kMargin = 8;

// Built on the first call and shared afterwards, so the pattern is not compiled again for each
// text.
const QRegularExpression& rtlLetters() {
    static const QRegularExpression pattern(
        QStringLiteral("[\\x{0590}-\\x{05FF}\\x{0600}-\\x{06FF}\\x{0780}-\\x{07BF}]"));
    return pattern;
}

// The design's family names, resolved through the substitutions the
// program's font set-up registers (the bundled Lato, Cairo and
// JetBrains Mono); without them the names go to the font system as they are.
QStringList resolved(std::initializer_list<const char*> names) {
    QStringList out;
    for (const char* name : names) {
        const QString family = QFont::substitute(QString::fromLatin1(name));
        // Several design names can resolve to one family; only its first place is kept, so the
        // fallback order stands.
        if (!out.contains(family)) {
            out << family;
        }
    }
    return out;
}

QFont face(const QStringList& families, int dots, bool bold) {
    QFont font;
    font.setFamilies(families);
    // Qt accepts only pixel sizes above zero.
    font.setPixelSize(std::max(dots, 1));
    font.setWeight(bold ? QFont::ExtraBold : QFont::DemiBold);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

struct ParagraphOp {
    std::shared_ptr<Paragraph> paragraph;
    QPointF at;
};
struct RuleOp {
    qreal top = 0;
    qreal width = 0;
    qreal height = 0;
    std::optional<qreal> left;  // none: the margin
};
using Op = std::variant<ParagraphOp, RuleOp>;

struct Layout {
    std::vector<Op> ops;
    int height = 0;
};

std::shared_ptr<Paragraph> paragraph(const QString& text, const QFont& font, ParagraphAlign align,
                                     bool rtl, qreal width) {
    ParagraphStyle style;
    style.font = font;
    style.align = align;
    style.rightToLeft = rtl;
    style.lineHeight = 1.1;
    return std::make_shared<Paragraph>(text, style, width);
}

bool isRtl(const QString& text) {
    return DocRasteriser::directionOf(text) == DocRasteriser::Direction::rightToLeft;
}

Layout layoutOf(const PrintDoc& doc, int paper) {
    // 576 dots leave 560 for content, 384 leave 368.
    const qreal content = paper - 2 * kMargin;
    Layout out;
    qreal y = 0;
    for (const PrintBlock& block : doc.blocks) {
        if (const auto* text = std::get_if<PrintText>(&block)) {
            auto p = paragraph(
                text->text, DocRasteriser::textFace(fontDots(text->size, paper), text->bold),
                text->align == PrintAlign::center ? ParagraphAlign::center : ParagraphAlign::start,
                !text->ltr && isRtl(text->text), content);
            out.ops.push_back(ParagraphOp{p, QPointF(kMargin, y)});
            y += p->height() + 2;
        } else if (const auto* pair = std::get_if<PrintPair>(&block)) {
            const int dots = fontDots(pair->size, paper);
            const QFont figures = DocRasteriser::figureFace(dots, pair->bold);
            const bool valueRtl = isRtl(pair->value);
            // Laid out twice: first at full width to learn how wide the value really is, then at
            // that width, so that the label can have the rest of the row.
            const auto measured =
                paragraph(pair->value, figures, ParagraphAlign::start, valueRtl, content);
            const qreal longest = std::clamp<qreal>(std::ceil(measured->longestLine()), 0, content);
            auto value = paragraph(pair->value, figures, ParagraphAlign::start, valueRtl, longest);
            // Keeps 12 dots between the two. With content 560 and a value 100 wide, the label gets
            // 448 and starts at 576 − 8 − 448 = 120, while the value ends at 108.
            const qreal labelWidth = std::clamp<qreal>(content - longest - 12, 1, content);
            auto label = paragraph(pair->label, DocRasteriser::textFace(dots, pair->bold),
                                   ParagraphAlign::start, true, labelWidth);
            out.ops.push_back(ParagraphOp{label, QPointF(paper - kMargin - labelWidth, y)});
            out.ops.push_back(ParagraphOp{value, QPointF(kMargin, y)});
            // The taller of the two decides where the next block starts, as either may wrap.
            y += std::max(label->height(), value->height()) + 2;
        } else if (const auto* rule = std::get_if<PrintRule>(&block)) {
            const qreal thickness = rule->heavy ? 3 : 1;
            out.ops.push_back(RuleOp{y + 4, content, thickness, std::nullopt});
            // The space above, the rule and the space below: 10 dots for a thin rule, 12 for a
            // heavy one.
            y += 4 + thickness + 5;
        } else if (const auto* gap = std::get_if<PrintGap>(&block)) {
            y += gap->dots;
        } else if (const auto* barcode = std::get_if<PrintBarcode>(&block)) {
            // Such a barcode is left out with its caption and takes no height; without this check
            // widths would throw and the whole document would fail.
            if (!Code128::canEncode(barcode->data)) {
                continue;
            }
            // One flag per module. The widths alternate between bar and space and begin with a
            // bar.
            std::vector<bool> modules;
            bool bar = true;
            for (const int w : Code128::widths(barcode->data)) {
                modules.insert(modules.end(), static_cast<std::size_t>(w), bar);
                bar = !bar;
            }
            const int n = static_cast<int>(modules.size());
            // The 20 extra modules are the quiet zones, ten on each side. Ten characters give n =
            // 11 × 12 + 13 = 145; on 576 dots m = 560 / 165 = 3, x0 = (576 − 495) / 2 = 40, and
            // the first bar starts at 40 + 3 × 10 = 70. Whole dots per module keep the bar widths
            // in exact proportion.
            const int m = std::clamp(static_cast<int>(content) / (n + 20), 1, 4);
            const int x0 = (paper - (n + 20) * m) / 2;
            for (int s = 0; s < n;) {
                if (!modules[static_cast<std::size_t>(s)]) {
                    ++s;
                    continue;
                }
                // Neighbouring black modules become one rectangle, so each bar is a single
                // operation.
                int e = s;
                while (e < n && modules[static_cast<std::size_t>(e)]) {
                    ++e;
                }
                out.ops.push_back(RuleOp{y, static_cast<qreal>(m * (e - s)), 70,
                                         static_cast<qreal>(x0 + m * (s + 10))});
                s = e;
            }
            auto caption = paragraph(
                barcode->data, DocRasteriser::figureFace(fontDots(PrintSize::fine, paper), false),
                ParagraphAlign::center, false, content);
            out.ops.push_back(ParagraphOp{caption, QPointF(kMargin, y + 74)});
            // The bars are 70 dots high and the caption starts 4 dots below them.
            y += 74 + caption->height();
        } else if (const auto* signature = std::get_if<PrintSignature>(&block)) {
            const QFont font = DocRasteriser::textFace(fontDots(PrintSize::body, paper), false);
            const auto measured =
                paragraph(signature->caption, font, ParagraphAlign::start, true, content);
            // At least 1, so that an empty caption still gives a usable layout width.
            const qreal longest = std::clamp<qreal>(std::ceil(measured->longestLine()), 1, content);
            auto caption =
                paragraph(signature->caption, font, ParagraphAlign::start, true, longest);
            out.ops.push_back(ParagraphOp{caption, QPointF(paper - kMargin - longest, y)});
            // The line for signing fills what the caption leaves, less a gap of 12: 560 − 100 − 12
            // = 448. With 20 dots or fewer left it is dropped.
            const qreal line = content - longest - 12;
            if (line > 20) {
                out.ops.push_back(RuleOp{y + caption->height() - 4, line, 1, std::nullopt});
            }
            y += caption->height() + 4;
        }
    }
    // Rounded up so that a fractional last line is not cut, with 8 dots spare below; an empty
    // document is 8 high.
    out.height = static_cast<int>(std::ceil(y)) + 8;
    return out;
}

// Operations are drawn in list order, in the layout's own dot coordinates; the painter's scale
// does the enlarging.
void paintOps(QPainter& painter, const Layout& layout) {
    for (const Op& op : layout.ops) {
        if (const auto* p = std::get_if<ParagraphOp>(&op)) {
            painter.setPen(Qt::black);
            p->paragraph->draw(painter, p->at);
        } else if (const auto* r = std::get_if<RuleOp>(&op)) {
            painter.fillRect(QRectF(r->left.value_or(kMargin), r->top, r->width, r->height),
                             Qt::black);
        }
    }
}

// Paints the layout on a white canvas `scale` times the paper's size and
// gives its RGBA pixels to `read`.
template <class Image>
Image paint(const Layout& layout, int paper, int scale,
            Image (*read)(const std::uint8_t*, std::size_t, int, int)) {
    // A QImage without height is null, hence at least one row.
    QImage canvas(paper * scale, std::max(layout.height, 1) * scale,
                  QImage::Format_RGBA8888_Premultiplied);
    if (canvas.isNull() || canvas.constBits() == nullptr) {
        throw StateError(QStringLiteral("offscreen receipt canvas produced no pixels"));
    }
    canvas.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&canvas);
        // Rectangles keep hard edges, which bars need; only the letters are smoothed.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.scale(scale, scale);
        paintOps(painter, layout);
    }
    // Fully opaque after the white fill: premultiplied bytes are the plain
    // RGBA bytes. Rows of a 32-bit image carry no padding.
    return read(canvas.constBits(), static_cast<std::size_t>(canvas.sizeInBytes()), canvas.width(),
                canvas.height());
}

}  // namespace

// A single matching letter anywhere decides for the whole text, so digits or Latin letters beside
// it do not change the result.
DocRasteriser::Direction DocRasteriser::directionOf(const QString& text) {
    return text.contains(rtlLetters()) ? Direction::rightToLeft : Direction::leftToRight;
}

// The family list is fixed on the first call; substitutions registered later have no effect here.
// The same holds for figureFace.
QFont DocRasteriser::textFace(int dots, bool bold) {
    static const QStringList families =
        resolved({"LatoLatin", "LatoLatinExt", "CairoArabic", "CairoLatin", "CairoLatinExt"});
    return face(families, dots, bold);
}

QFont DocRasteriser::figureFace(int dots, bool bold) {
    static const QStringList families =
        resolved({"JetBrainsMonoLatin", "JetBrainsMonoLatinExt", "CairoArabic", "LatoLatin"});
    return face(families, dots, bold);
}

Raster DocRasteriser::renderNow(const PrintDoc& doc, const PaperProfile& profile) const {
    const Layout layout = layoutOf(doc, profile.dots);
    return paint<Raster>(layout, profile.dots, 1, &Raster::fromRgba).trimBottom();
}

// The layout uses the paper's own dots, so lines break exactly as in the 1-bit output; only the
// canvas grows, for example from 576 to 1728 pixels across.
GreyscaleImage DocRasteriser::renderGreyscaleNow(const PrintDoc& doc,
                                                 const PaperProfile& profile) const {
    const Layout layout = layoutOf(doc, profile.dots);
    return paint<GreyscaleImage>(layout, profile.dots, 3, &GreyscaleImage::fromRgba).trimBottom();
}

// Nothing is awaited, so the work runs on the calling thread without giving way to the event loop.
// The arguments are taken by value, so the coroutine owns them.
QCoro::Task<Raster> DocRasteriser::render(PrintDoc doc, PaperProfile profile) const {
    co_return renderNow(doc, profile);
}

QCoro::Task<GreyscaleImage> DocRasteriser::renderGreyscale(PrintDoc doc,
                                                           PaperProfile profile) const {
    co_return renderGreyscaleNow(doc, profile);
}

}  // namespace velora
