/*
 * Turns a dosage form into a tinted picture through two caches. The first is a table holding each
 * form's SVG text and its parsed renderer; the second is Qt's pixmap cache, holding finished
 * renderings. paint() works out the square and the device ratio and asks pixmap(), which goes to
 * the table only when the pixmap cache has no match. All glyphs share both caches without a lock,
 * so calls belong on the GUI thread.
 */
#include "kit/catalogue/form_glyph.h"

#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <cmath>
#include <map>
#include <memory>

#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

namespace velora {

namespace {

// The text is kept beside the renderer because documentFor() returns it. The renderer sits behind
// a pointer since a QObject can be neither copied nor moved, while the struct has to be moved into
// the table.
struct FormGlyphDocument {
    QByteArray text;
    std::unique_ptr<QSvgRenderer> renderer;
};

// The process-wide table of built documents, one per form.
std::map<DosageForm, FormGlyphDocument>& formGlyphDocuments() {
    // Allocated once and not deleted, so no renderer is destroyed during static teardown, when the
    // application object may already be gone.
    static auto* table = new std::map<DosageForm, FormGlyphDocument>();
    return *table;
}

// Finds the form's entry or builds it on the first request. The returned reference stays valid
// while other forms are added, because a std::map does not move its nodes and no entry is erased
// here.
const FormGlyphDocument& formGlyphDocumentEntry(DosageForm form) {
    auto& table = formGlyphDocuments();
    auto it = table.find(form);
    if (it == table.end()) {
        FormGlyphDocument d;
        // Drawn in black, then tinted to the asked colour.
        d.text =
            QByteArrayLiteral(
                "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 64\" "
                "fill=\"none\" stroke=\"") +
            cssColour(T::black).toLatin1() +
            QByteArrayLiteral(
                "\" stroke-width=\"1.4\" stroke-linecap=\"round\" stroke-linejoin=\"round\">") +
            FormGlyph::bodyFor(form) + QByteArrayLiteral("</svg>");
        d.renderer = std::make_unique<QSvgRenderer>(d.text);
        it = table.emplace(form, std::move(d)).first;
    }
    return it->second;
}

}  // namespace

// Coordinates are in the 64 by 64 view box of the surrounding svg element, which also supplies the
// stroke and turns filling off. A body therefore names only its shapes, plus an opacity where a
// part is to look faint.
QByteArray FormGlyph::bodyFor(DosageForm form) {
    switch (form) {
        case DosageForm::bottle:
            return QByteArrayLiteral(
                R"svg(<path d="M26 8h12v6l4 6v32a4 4 0 0 1-4 4H26a4 4 0 0 1-4-4V20l4-6z"/><path d="M22 26h20"/><path d="M28 34h8M28 40h8" opacity=".55"/>)svg");
        case DosageForm::tablet:
            return QByteArrayLiteral(
                R"svg(<rect x="10" y="22" width="44" height="20" rx="10" transform="rotate(-12 32 32)"/><path d="M16 30l32-7"/>)svg");
        case DosageForm::capsule:
            // The one body with a fill of its own, so it has to override the inherited "none".
            // Only its opacity of .10 survives the tint, which leaves a light wash of the asked
            // colour.
            return QByteArrayLiteral(
                       R"svg(<rect x="10" y="22" width="44" height="20" rx="10" transform="rotate(-18 32 32)"/><path d="M30 16 18 44"/><path d="M44 22a10 10 0 0 1 0 16" fill=")svg") +
                   cssColour(T::black).toLatin1() +
                   QByteArrayLiteral(R"svg(" fill-opacity=".10"/>)svg");
        case DosageForm::ampule:
            return QByteArrayLiteral(
                R"svg(<path d="M30 6h4v6l4 4v34a4 4 0 0 1-4 4h-4a4 4 0 0 1-4-4V16l4-4z"/><path d="M26 24h12"/><path d="M30 32h4M30 38h4" opacity=".55"/>)svg");
        case DosageForm::vial:
            return QByteArrayLiteral(
                R"svg(<rect x="22" y="8" width="20" height="6" rx="2"/><path d="M24 14h16v36a4 4 0 0 1-4 4H28a4 4 0 0 1-4-4z"/><path d="M24 24h16"/><path d="M28 32h8M28 38h8" opacity=".55"/>)svg");
        case DosageForm::drop:
            return QByteArrayLiteral(
                R"svg(<path d="M32 8c-6 10-14 18-14 26a14 14 0 0 0 28 0c0-8-8-16-14-26z"/><path d="M26 38a8 8 0 0 0 8 6" opacity=".55"/>)svg");
        case DosageForm::ointment:
            return QByteArrayLiteral(
                R"svg(<path d="M14 22h28l4-6h6v32a4 4 0 0 1-4 4H18a4 4 0 0 1-4-4z"/><path d="M52 16v-4h6v4"/><path d="M22 32h16M22 38h12" opacity=".55"/>)svg");
        case DosageForm::cream:
            return QByteArrayLiteral(
                R"svg(<rect x="14" y="12" width="36" height="10" rx="3"/><path d="M16 22h32v28a4 4 0 0 1-4 4H20a4 4 0 0 1-4-4z"/><path d="M22 32h20M22 40h14" opacity=".55"/>)svg");
        case DosageForm::paste:
            return QByteArrayLiteral(
                R"svg(<path d="M10 24c8-8 18-12 28-12s14 4 16 8c2 4-2 6-6 6-6 0-12-2-18-2s-12 4-16 6c-3 1-6-2-4-6z"/><path d="M18 40c2 4 8 8 18 8s14-4 14-4"/>)svg");
        // Forms not listed above fall through to the plain circle below, so a new form still shows
        // something until it gets a case.
        default:
            break;
    }
    return QByteArrayLiteral(R"svg(<circle cx="32" cy="32" r="20"/>)svg");
}

QByteArray FormGlyph::documentFor(DosageForm form) {
    return formGlyphDocumentEntry(form).text;
}

// Counts the forms requested so far, not the forms that exist; asking for the same one twice adds
// nothing.
int FormGlyph::cachedDocumentCount() {
    return static_cast<int>(formGlyphDocuments().size());
}

QPixmap FormGlyph::pixmap(DosageForm form, qreal sidePx, const QColor& color, qreal dpr) {
    // The key must hold every input that changes the result, or one glyph would be served for
    // another. The ratio counts even at equal pixel sizes: side 44 at ratio 1.5 and side 66 at
    // ratio 1 both give 66 pixels, yet draw at different logical sizes.
    const QString key = QStringLiteral("velora-form:%1:%2:%3:%4")
                            .arg(static_cast<int>(form))
                            .arg(sidePx)
                            .arg(color.rgba(), 0, 16)
                            .arg(dpr);
    QPixmap pm;
    if (QPixmapCache::find(key, &pm))
        return pm;
    // Rounded up to whole device pixels, so side 18 at ratio 1.25 is 22.5 and becomes 23. The
    // floor of 1 keeps an empty side from making a null image, which cannot be painted on.
    const int side = std::max(1, static_cast<int>(std::ceil(sidePx * dpr)));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Roles::none());
    {
        // The inner scope ends the painter before the image is moved into the pixmap; an image
        // must not be given away while it is still being painted on.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        formGlyphDocumentEntry(form).renderer->render(&p, QRectF(0, 0, side, side));
        // The colour replaces the drawing's black; alpha (faint parts) stays.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // A colour with its own transparency multiplies with the drawing's: half opaque over a
        // part drawn at .55 gives about .28.
        p.fillRect(image.rect(), color);
    }
    pm = QPixmap::fromImage(std::move(image));
    // Set before the insert so that cached copies carry it too. Without it a 66 pixel image made
    // for side 44 at ratio 1.5 would be drawn 66 units wide.
    pm.setDevicePixelRatio(dpr);
    QPixmapCache::insert(key, pm);
    return pm;
}

void FormGlyph::paint(QPainter& painter, const QRectF& rect, DosageForm form, const QColor& color) {
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qreal side = std::min(rect.width(), rect.height());
    // The largest square that fits, centred: a 60 by 40 rect at the origin gives a 40 square at
    // (10, 0).
    const QRectF square(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.drawPixmap(square.topLeft(), pixmap(form, side, color, dpr));
}

FormGlyph::FormGlyph(DosageForm form, qreal size, QColor color, QWidget* parent)
    : QWidget(parent), m_form(form), m_size(size), m_color(std::move(color)) {
    setObjectName(QStringLiteral("formGlyph"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The size hint does not depend on the form, so a repaint is enough and the layout need not be
// told.
void FormGlyph::setForm(DosageForm form) {
    if (form == m_form)
        return;
    m_form = form;
    update();
}

void FormGlyph::setColor(const QColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize FormGlyph::sizeHint() const {
    return {dpi(m_size), dpi(m_size)};
}

void FormGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_form, m_color);
}

}  // namespace velora
