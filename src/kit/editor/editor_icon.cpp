/*
 * Draws line glyphs by putting path data into a small SVG document and rendering that. pathOf()
 * supplies the path, and the static paint() builds, parses and renders the document on every call.
 * The widget paints itself through that same function, so a glyph looks alike in an EvIcon and in
 * a button that calls paint() directly.
 */
#include "kit/editor/editor_icon.h"

#include "kit/theme/display_scale.h"

#include <QPainter>
#include <QSvgRenderer>

namespace velora {

namespace {

const char* pathOf(EvGlyph glyph) {
    // There is no default branch, so a compiler can warn when a new glyph has no path. Coordinates
    // must fit the 24-unit viewBox set in paint().
    switch (glyph) {
        case EvGlyph::close:
            return "M6 6l12 12M18 6L6 18";
        case EvGlyph::chevD:
            return "M6 9l6 6 6-6";
        case EvGlyph::chevL:
            return "M15 6l-6 6 6 6";
        case EvGlyph::check:
            return "M5 12.5l4.5 4.5L19 7.5";
        case EvGlyph::plus:
            return "M12 5v14M5 12h14";
        case EvGlyph::search:
            return "M11 18a7 7 0 100-14 7 7 0 000 14zM20 20l-4-4";
        case EvGlyph::info:
            return "M12 21a9 9 0 100-18 9 9 0 000 18zM12 11v5M12 8h.01";
        case EvGlyph::camera:
            return "M4 8h3l2-3h6l2 3h3v11H4zM12 17a3.5 3.5 0 100-7 3.5 3.5 0 000 7z";
        case EvGlyph::alert:
            return "M12 3l10 18H2zM12 10v5M12 18h.01";
    }
    return "";
}

}  // namespace

EvIcon::EvIcon(EvGlyph glyph, qreal size, QColor color, qreal stroke, QWidget* parent)
    : QWidget(parent), m_glyph(glyph), m_size(size), m_color(color), m_stroke(stroke) {
    // Clicks pass through to the widget underneath, so an icon laid on a control does not block
    // it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

void EvIcon::setColor(const QColor& color) {
    m_color = color;
    update();
}

QSize EvIcon::sizeHint() const {
    return QSize(dpi(m_size), dpi(m_size));
}

void EvIcon::paint(QPainter& painter, const QRectF& box, EvGlyph glyph, const QColor& color,
                   qreal stroke) {
    // The stroke is in viewBox units and scales with the box: a width of 2 in a box of 18 is drawn
    // 2 * 18 / 24 = 1.5 wide.
    const QString svg =
        QStringLiteral(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" "
            "fill=\"none\" stroke=\"%1\" stroke-width=\"%2\" "
            "stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"%3\"/>"
            "</svg>")
            .arg(color.name(), QString::number(stroke), QString::fromLatin1(pathOf(glyph)));
    QSvgRenderer renderer(svg.toUtf8());
    painter.save();
    // QColor::name() leaves out the alpha, so it is applied as opacity. Multiplying keeps what the
    // caller has set: 0.5 with an alpha of 0.5 gives 0.25. The save and restore around it keep
    // this from leaking into later drawing.
    painter.setOpacity(painter.opacity() * color.alphaF());
    renderer.render(&painter, box);
    painter.restore();
}

void EvIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, QRectF(rect()), m_glyph, m_color, m_stroke);
}

}  // namespace velora
