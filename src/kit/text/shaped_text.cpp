#include "kit/text/shaped_text.h"

#include <QCache>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QStyle>
#include <QTextCharFormat>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "kit/text/elide_text.h"
#include "kit/theme/app_fonts.h"
#include "kit/theme/display_scale.h"

namespace velora {

namespace {

// Wide enough for any line of the interface; a line laid out at this width
// from the left starts at x = 0 in either direction.
constexpr qreal kUnbounded = 1e6;

// Glyphs that reach far above and below the baseline in both scripts: an
// accented Latin capital and a descender, alef with madda and with hamza
// above and below, letters with tails, and stacked marks.
const QString& sampleText() {
    static const QString sample = QStringLiteral("Ágآأإجيبٍّ");
    return sample;
}

struct Extent {
    qreal ascent = 0;
    qreal descent = 0;
};

// The ink of one shaped line: how far it reaches above and below the baseline
// and past both ends of its advance.
struct Ink {
    qreal ascent = 0;
    qreal descent = 0;
    qreal left = 0;
    qreal right = 0;
};

Ink inkOf(const QTextLine& line) {
    Ink ink;
    ink.right = line.naturalTextWidth();
    const qreal baseline = line.y() + line.ascent();
    for (const QGlyphRun& run : line.glyphRuns()) {
        // The font that really draws the run: the fallback for Arabic.
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            QRectF box = raw.boundingRect(glyphs[i]);
            if (box.isEmpty()) {
                continue;
            }
            box.translate(positions[i]);
            ink.ascent = std::max(ink.ascent, baseline - box.top());
            ink.descent = std::max(ink.descent, box.bottom() - baseline);
            ink.left = std::min(ink.left, box.left());
            ink.right = std::max(ink.right, box.right());
        }
    }
    return ink;
}

constexpr QChar kRunLri{0x2066};
constexpr QChar kRunPdi{0x2069};

bool isFigureSign(QChar c) {
    return c == QLatin1Char('-') || c == QLatin1Char('+') || c == QChar(0x2212);
}

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Whether a sign after `c` opens a figure (and is not a hyphen inside a code
// or a date): the start of the text, a blank, an opening bracket or an
// isolate's start.
bool opensSignedFigure(QChar c) {
    return c.isSpace() || c == QLatin1Char('(') || c == QLatin1Char('[') || c == QChar(0x2066) ||
           c == QChar(0x2067) || c == QChar(0x2068);
}

// Each signed figure of `text` ("-15,000", "+2", "−3.5") as one left-to-right
// run with the minus sign in place of a hyphen, so that the sign stands in
// front of the digits in reading order inside an Arabic line.
QString withFigureRuns(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool opens = i == 0 || opensSignedFigure(text[i - 1]);
        if (!isFigureSign(c) || !opens || i + 1 >= text.size() || !isAsciiDigit(text[i + 1])) {
            if (!out.isNull()) {
                out += c;
            }
            continue;
        }
        if (out.isNull()) {
            out = text.left(i);
        }
        qsizetype end = i + 1;
        while (end < text.size() &&
               (isAsciiDigit(text[end]) ||
                ((text[end] == QLatin1Char(',') || text[end] == QLatin1Char('.') ||
                  text[end] == QLatin1Char(':')) &&
                 end + 1 < text.size() && isAsciiDigit(text[end + 1])))) {
            ++end;
        }
        out += kRunLri;
        out += c == QLatin1Char('-') ? QChar(0x2212) : c;
        out += text.mid(i + 1, end - i - 1);
        out += kRunPdi;
        i = end - 1;
    }
    return out.isNull() ? text : out;
}

bool isArabicLetter(QChar c) {
    return c.script() == QChar::Script_Arabic && !isAsciiDigit(c) && c.isLetterOrNumber();
}

// The sans face for the Arabic of a monospaced text and for the blanks and
// marks that stand beside it ("10,750 د.ع", "09:00 ص", "آجل 30 يوم"): the
// monospaced face draws the figures and codes alone.
QList<QTextLayout::FormatRange> sansRuns(const QString& text, const QStringList& sans) {
    QList<QTextLayout::FormatRange> ranges;
    if (sans.isEmpty()) {
        return ranges;
    }
    const auto neutral = [](QChar c) { return !c.isLetterOrNumber(); };
    QTextCharFormat format;
    format.setFontFamilies(sans);
    qsizetype i = 0;
    while (i < text.size()) {
        if (isArabicLetter(text[i])) {
            qsizetype end = i;
            while (end < text.size() && (isArabicLetter(text[end]) || text[end].isMark())) {
                ++end;
            }
            ranges.append({static_cast<int>(i), static_cast<int>(end - i), format});
            i = end;
            continue;
        }
        if (neutral(text[i])) {
            qsizetype end = i;
            while (end < text.size() && neutral(text[end])) {
                ++end;
            }
            const bool afterArabic = i > 0 && isArabicLetter(text[i - 1]);
            const bool beforeArabic = end < text.size() && isArabicLetter(text[end]);
            if (afterArabic || beforeArabic) {
                ranges.append({static_cast<int>(i), static_cast<int>(end - i), format});
            }
            i = end;
            continue;
        }
        ++i;
    }
    return ranges;
}

// Lays `text` out on one line from x = 0.
std::shared_ptr<QTextLayout> layOutLine(const QString& text, const QFont& font,
                                        Qt::LayoutDirection direction, QTextLine* out,
                                        const QStringList& sans = {}) {
    auto layout = std::make_shared<QTextLayout>(text, font);
    layout->setFormats(sansRuns(text, sans));
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        line.setLineWidth(kUnbounded);
        line.setPosition(QPointF(0, 0));
    }
    layout->endLayout();
    *out = line;
    return layout;
}

// The common extent of a font's lines: the first family's ascent and descent
// or the ink of the sample, whichever reaches further. Every line of a style
// gets at least this, so lines of one style share their baseline; a line
// whose own glyphs reach further gets more.
Extent extentOf(const QFont& font) {
    static QHash<QString, Extent> cache;
    const QString key = font.key();
    if (auto it = cache.constFind(key); it != cache.constEnd()) {
        return *it;
    }
    QTextLine line;
    const auto layout = layOutLine(sampleText(), font, Qt::RightToLeft, &line);
    const QFontMetricsF metrics(font);
    Extent extent{metrics.ascent(), metrics.descent()};
    if (line.isValid()) {
        const Ink ink = inkOf(line);
        extent.ascent = std::max(extent.ascent, ink.ascent);
        extent.descent = std::max(extent.descent, ink.descent);
    }
    cache.insert(key, extent);
    return extent;
}

qreal styleLineHeight(const TextStyle& style) {
    return style.lineHeight ? dp(style.size) * *style.lineHeight : 0;
}

ShapedText::Line measure(const QString& text, const QFont& font, Qt::LayoutDirection direction,
                         qreal styleLine, const QStringList& sans = {}) {
    ShapedText::Line out;
    out.text = text;
    const Extent extent = extentOf(font);
    QTextLine line;
    auto layout = layOutLine(text, font, direction, &line, sans);
    out.ascent = extent.ascent;
    out.descent = extent.descent;
    if (line.isValid()) {
        const Ink ink = inkOf(line);
        out.advance = line.naturalTextWidth();
        out.layoutAscent = line.ascent();
        out.ascent = std::max(out.ascent, ink.ascent);
        out.descent = std::max(out.descent, ink.descent);
        out.inkLeft = -ink.left;
        out.inkRight = ink.right - out.advance;
        out.layout = std::move(layout);
    }
    out.pitch = std::max(styleLine, out.ascent + out.descent);
    return out;
}

// `text` cut with an ellipsis so that its ink fits `room`; `forceEllipsis`
// ends it in one even when it fits (more text follows that is left out). The
// cut line is laid out in the text's own reading direction, so that the
// ellipsis stands at its end (the left of an Arabic name in a left-to-right
// line, the right of a Latin one in a right-to-left line).
ShapedText::Line elide(const QString& text, const QFont& font, Qt::LayoutDirection paragraph,
                       qreal styleLine, qreal room, bool forceEllipsis, bool* cut,
                       const QStringList& sans) {
    // The font's own metrics know nothing of the sans runs a monospaced style
    // draws its Arabic in, so they may call a line too long that fits as drawn:
    // a line whose ink fits is never cut.
    if (!forceEllipsis) {
        ShapedText::Line whole = measure(text, font, paragraph, styleLine, sans);
        if (whole.inkWidth() <= room) {
            *cut = false;
            return whole;
        }
    }
    const Qt::LayoutDirection direction = readingDirection(text, paragraph);
    const QFontMetricsF metrics(font);
    qreal width = room;
    ShapedText::Line line;
    for (int attempt = 0; attempt < 4; ++attempt) {
        QString shown = metrics.elidedText(text, Qt::ElideRight, std::max<qreal>(width, 0));
        bool shortened = shown != text;
        if (forceEllipsis && !shortened) {
            shown = text + QChar(0x2026);
            if (measure(shown, font, direction, styleLine, sans).inkWidth() > room) {
                shown = metrics.elidedText(text + QStringLiteral("\u2026\u2026"), Qt::ElideRight,
                                           std::max<qreal>(width, 0));
            }
            shortened = true;
        }
        line = measure(shown, font, shortened ? direction : paragraph, styleLine, sans);
        *cut = shortened;
        if (line.inkWidth() <= room || width <= 0) {
            break;
        }
        width -= line.inkWidth() - room + 0.5;
    }
    return line;
}

}  // namespace

qreal ShapedText::naturalWidth(const QString& text, const TextStyle& style) {
    return shape(text, style).width();
}

namespace {

// What a line's height depends on: the font as the style makes it, the
// style's own line height and the text measured.
struct LineHeightKey {
    QStringList families;
    qreal points = 0;
    int weight = 0;
    qreal spacing = 0;
    qreal styleLine = 0;
    QString text;
    bool operator==(const LineHeightKey&) const = default;
};

size_t qHash(const LineHeightKey& key, size_t seed) {
    return qHashMulti(seed, key.families, key.points, key.weight, key.spacing, key.styleLine,
                      key.text);
}

// Heights measured before, kept until the store is full and emptied.
constexpr qsizetype kLineHeightsKept = 4096;

}  // namespace

qreal ShapedText::lineHeight(const TextStyle& style, const QString& sample) {
    // Parts ask for the heights of the same few styles and texts at every
    // layout and paint: each is shaped once.
    thread_local QHash<LineHeightKey, qreal> kept;
    const QString& text = sample.isEmpty() ? sampleText() : sample;
    const QFont font = style.font();
    LineHeightKey key{style.families,       font.pointSizeF(),      font.weight(),
                      font.letterSpacing(), styleLineHeight(style), text};
    if (const auto it = kept.constFind(key); it != kept.constEnd())
        return *it;
    if (kept.size() >= kLineHeightsKept)
        kept.clear();
    const qreal height = measure(text, font, Qt::RightToLeft, key.styleLine).pitch + 2 * kClear;
    kept.insert(std::move(key), height);
    return height;
}

qreal ShapedText::centredLineBox(const TextStyle& style) {
    const QFont font = style.font();
    const QFontMetricsF metrics(font);
    const Extent extent = extentOf(font);
    // QLineEdit centres a box of the first family's height (or of the text's
    // bounding box, when taller) and puts the baseline at its ascent.
    const qreal box = std::max(metrics.height(), extent.ascent + extent.descent);
    const qreal forAbove = box + 2 * (extent.ascent + kClear - metrics.ascent());
    const qreal forBelow = 2 * (metrics.ascent() + extent.descent + kClear) - box;
    return std::ceil(std::max({forAbove, forBelow, box + 2 * kClear})) + 1;
}

ShapedText::EditorLines ShapedText::editorLines(const TextStyle& style) {
    const QFont font = style.font();
    const QFontMetricsF metrics(font);
    const Extent extent = extentOf(font);
    QTextLine line;
    const auto layout = layOutLine(sampleText(), font, Qt::RightToLeft, &line);
    EditorLines out;
    if (line.isValid()) {
        line.setLeadingIncluded(true);
        out.pitch = line.height();
    }
    out.pitch = std::max(out.pitch, metrics.lineSpacing());
    // A line of the first family alone is the shortest; the ink of either
    // script may reach past it.
    const qreal over =
        std::max({extent.ascent - metrics.ascent(), extent.descent - metrics.descent(), qreal(0)});
    out.margin = std::ceil(over + kClear);
    return out;
}

namespace {

// What a shaped text depends on: the text, its style, the options and the
// size the style's font takes at the current scale.
struct ShapeKey {
    QString text;
    TextStyle style;
    qreal points = 0;
    qreal width = 0;
    int maxLines = 0;
    bool singleLine = false;
    Qt::LayoutDirection direction = Qt::RightToLeft;
    bool operator==(const ShapeKey&) const = default;
};

size_t qHash(const ShapeKey& key, size_t seed) {
    const TextStyle& s = key.style;
    return qHashMulti(seed, key.text, s.families.value(0), s.size, s.weight, s.color.rgba(),
                      key.points, key.width, key.maxLines, key.singleLine,
                      static_cast<int>(key.direction));
}

// Texts shaped before; the least recently used go first.
constexpr qsizetype kShapesKept = 2048;

}  // namespace

ShapedText ShapedText::shape(const QString& given, const TextStyle& style,
                             const ShapedTextOptions& options) {
    // Parts measure and paint the same labels, figures and names layout after
    // layout and paint after paint: each is shaped once. (Shaped lines are
    // not shared between threads.)
    thread_local QCache<ShapeKey, ShapedText> kept(kShapesKept);
    ShapeKey key{given,
                 style,
                 style.font().pointSizeF(),
                 options.width,
                 options.maxLines,
                 options.singleLine,
                 options.direction};
    if (const ShapedText* known = kept.object(key))
        return *known;
    ShapedText shaped = [&] {
        const QString text = withFigureRuns(given);
        const QStringList sans = style.families.value(0) == app_fonts::monoFamilies().value(0)
                                     ? app_fonts::sansFamilies()
                                     : QStringList();
        ShapedText out;
        out.m_style = style;
        out.m_direction = options.direction;
        const QFont font = style.font();
        const qreal styleLine = styleLineHeight(style);
        const qreal room = options.width > 0 ? options.width - 2 * kClear : 0;
        const Qt::LayoutDirection dir = options.direction;

        if (options.singleLine) {
            const QString flat = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
            if (room > 0) {
                bool cut = false;
                out.m_lines << elide(flat, font, dir, styleLine, room, false, &cut, sans);
                out.m_elided = cut;
            } else {
                out.m_lines << measure(flat, font, dir, styleLine, sans);
            }
            return out;
        }

        const QStringList paragraphs = text.split(QLatin1Char('\n'));
        // Lines are wrapped by their advance; a line whose ink reaches past the
        // room is wrapped again a little narrower.
        qreal wrapAt = room;
        for (int pass = 0; pass < 3; ++pass) {
            out.m_lines.clear();
            out.m_elided = false;
            qreal excess = 0;
            bool done = false;
            for (qsizetype p = 0; p < paragraphs.size() && !done; ++p) {
                const QString& para = paragraphs[p];
                if (room <= 0) {
                    out.m_lines << measure(para, font, dir, styleLine, sans);
                    continue;
                }
                QTextLayout layout(para, font);
                layout.setFormats(sansRuns(para, sans));
                QTextOption option;
                option.setTextDirection(dir);
                option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                layout.setTextOption(option);
                layout.beginLayout();
                QList<QPair<int, int>> spans;
                for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
                    l.setLineWidth(std::max<qreal>(wrapAt, 1));
                    spans.append({l.textStart(), l.textLength()});
                }
                layout.endLayout();
                if (spans.isEmpty()) {
                    spans.append({0, 0});
                }
                for (qsizetype i = 0; i < spans.size(); ++i) {
                    if (options.maxLines > 0 && out.m_lines.size() == options.maxLines - 1) {
                        const bool more = i < spans.size() - 1 || p < paragraphs.size() - 1;
                        const QString rest = para.mid(spans[i].first).trimmed();
                        if (more) {
                            bool cut = false;
                            out.m_lines
                                << elide(rest, font, dir, styleLine, room, true, &cut, sans);
                            out.m_elided = true;
                        } else {
                            out.m_lines << measure(rest, font, dir, styleLine, sans);
                        }
                        done = true;
                        break;
                    }
                    out.m_lines << measure(para.mid(spans[i].first, spans[i].second).trimmed(),
                                           font, dir, styleLine, sans);
                }
            }
            for (const Line& line : std::as_const(out.m_lines)) {
                excess = std::max(excess, line.inkWidth() - room);
            }
            if (room <= 0 || excess <= 0 || out.m_elided) {
                break;
            }
            wrapAt -= excess + 0.5;
        }
        return out;
    }();
    kept.insert(std::move(key), new ShapedText(shaped));
    return shaped;
}

qreal ShapedText::width() const {
    qreal w = 0;
    for (const Line& line : m_lines) {
        w = std::max(w, line.inkWidth());
    }
    return std::ceil(w + 2 * kClear);
}

qreal ShapedText::height() const {
    qreal h = 0;
    for (const Line& line : m_lines) {
        h += line.pitch;
    }
    return std::ceil(h + 2 * kClear);
}

QRectF ShapedText::lineRect(int index, const QRectF& box, Qt::Alignment align) const {
    if (index < 0 || index >= m_lines.size()) {
        return {};
    }
    qreal top = box.top();
    if (align & Qt::AlignVCenter) {
        top = box.top() + (box.height() - height()) / 2;
    } else if (align & Qt::AlignBottom) {
        top = box.bottom() - height();
    }
    top += kClear;
    for (int i = 0; i < index; ++i) {
        top += m_lines[i].pitch;
    }
    const Line& line = m_lines[index];
    const Qt::Alignment h = QStyle::visualAlignment(m_direction, align & Qt::AlignHorizontal_Mask);
    qreal inkStart;  // the left edge of the line's ink
    if (h & Qt::AlignHCenter) {
        inkStart = box.center().x() - line.inkWidth() / 2;
    } else if (h & Qt::AlignRight) {
        inkStart = box.right() - kClear - line.inkWidth();
    } else {
        inkStart = box.left() + kClear;
    }
    return {inkStart - kClear, top - kClear, line.inkWidth() + 2 * kClear, line.pitch + 2 * kClear};
}

void ShapedText::draw(QPainter& painter, const QRectF& box, Qt::Alignment align) const {
    painter.save();
    painter.setPen(m_style.color);
    for (int i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        if (!line.layout) {
            continue;
        }
        const QRectF r = lineRect(i, box, align);
        const qreal x = r.left() + kClear + line.inkLeft;
        const qreal baseline =
            r.top() + kClear + (line.pitch - (line.ascent + line.descent)) / 2 + line.ascent;
        line.layout->draw(&painter, QPointF(x, baseline - line.layoutAscent));
        if (m_style.struckThrough && line.advance > 0) {
            const QFontMetricsF metrics(m_style.font());
            const qreal y = baseline - metrics.strikeOutPos();
            painter.fillRect(QRectF(x, y - metrics.lineWidth() / 2, line.advance,
                                    std::max<qreal>(metrics.lineWidth(), 1)),
                             m_style.color);
        }
    }
    painter.restore();
}

}  // namespace velora
