/*
 * Draws the icon set from SVG fragments, tinted to any colour. A fragment is wrapped into a full
 * document and parsed once for each icon and stroke; Ic::pixmap() renders that to a bitmap, tints
 * it and keeps it in QPixmapCache. The Ic widget and the static Ic::paint() both go through this
 * path. The table is indexed by the PosIcon value, so its order has to match the enum: a shifted
 * row gives wrong names and drawings without any error.
 */
#include "kit/icon/ic.h"

#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <array>
#include <map>
#include <memory>

#include "kit/theme/ambient_text_color.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"

namespace velora {

namespace {

// `body` holds only the inner shapes; buildDocument() adds the svg element with the view box,
// stroke colour and width.
struct Entry {
    const char* name;
    const char* body;
};

// One stroke drawing per icon in a 24 x 24 box, in the order of PosIcon.
constexpr std::array<Entry, kPosIconCount> kIcons{{
    {"search", R"(<circle cx="11" cy="11" r="7"/><path d="m20 20-3.5-3.5"/>)"},
    {"plus", R"(<path d="M12 5v14M5 12h14"/>)"},
    {"close", R"(<path d="M6 6l12 12M18 6L6 18"/>)"},
    {"grid",
     R"(<rect x="4" y="4" width="6.5" height="6.5" rx="1.5"/><rect x="13.5" y="4" width="6.5" height="6.5" rx="1.5"/><rect x="4" y="13.5" width="6.5" height="6.5" rx="1.5"/><rect x="13.5" y="13.5" width="6.5" height="6.5" rx="1.5"/>)"},
    {"list", R"(<path d="M9 6h11M9 12h11M9 18h11M4.5 6h.01M4.5 12h.01M4.5 18h.01"/>)"},
    {"camera",
     R"(<path d="M4 8.5A1.5 1.5 0 0 1 5.5 7h2.2l1.6-2.2h5.4L16.3 7h2.2A1.5 1.5 0 0 1 20 8.5v9a1.5 1.5 0 0 1-1.5 1.5h-13A1.5 1.5 0 0 1 4 17.5z"/><circle cx="12" cy="13" r="3.3"/>)"},
    {"sort", R"(<path d="M7 4v16M3.5 7.5 7 4l3.5 3.5M17 20V4M13.5 16.5 17 20l3.5-3.5"/>)"},
    {"chevR", R"(<path d="m9 6 6 6-6 6"/>)"},
    {"chevL", R"(<path d="m15 6-6 6 6 6"/>)"},
    {"chevD", R"(<path d="m6 9 6 6 6-6"/>)"},
    {"user", R"(<circle cx="12" cy="8" r="4"/><path d="M4.5 20a7.5 7.5 0 0 1 15 0"/>)"},
    {"cart",
     R"(<path d="M3 4h2.2l2.3 11h10.2l2.1-8H6.4"/><circle cx="9" cy="19.5" r="1.3"/><circle cx="17" cy="19.5" r="1.3"/>)"},
    {"sell", R"(<path d="M5.5 8h13l-1 12h-11z"/><path d="M9 10V7a3 3 0 0 1 6 0v3"/>)"},
    {"buy",
     R"(<path d="M3.5 10h17l-1.8 9.2a1 1 0 0 1-1 .8H6.3a1 1 0 0 1-1-.8z"/><path d="M7.5 10 10 4.5M16.5 10 14 4.5M10 13.5v3.5M14 13.5v3.5"/>)"},
    {"users",
     R"(<circle cx="9" cy="8.5" r="3.5"/><path d="M2.5 19.5a6.5 6.5 0 0 1 13 0M16 5.2a3.5 3.5 0 0 1 0 6.6M18 14.2a6.5 6.5 0 0 1 3.5 5.3"/>)"},
    {"box", R"(<path d="M12 3 20 7.5v9L12 21l-8-4.5v-9z"/><path d="M4 7.5 12 12l8-4.5M12 12v9"/>)"},
    {"menu", R"(<path d="M4 6h16M4 12h16M4 18h16"/>)"},
    {"cash",
     R"(<rect x="2.5" y="6" width="19" height="12" rx="2"/><circle cx="12" cy="12" r="2.8"/><path d="M6 9.5v5M18 9.5v5"/>)"},
    {"clock", R"(<circle cx="12" cy="12" r="8.5"/><path d="M12 7.5V12l3 2"/>)"},
    {"barcode", R"(<path d="M4 6v12M7 6v12M10.5 6v12M13 6v12M16.5 6v12M20 6v12"/>)"},
    {"warn",
     R"(<path d="M10.3 4.2 2.6 17.5a2 2 0 0 0 1.7 3h15.4a2 2 0 0 0 1.7-3L13.7 4.2a2 2 0 0 0-3.4 0z"/><path d="M12 9.5v4M12 17h.01"/>)"},
    {"alert", R"(<circle cx="12" cy="12" r="8.5"/><path d="M12 7.5v5M12 16.2h.01"/>)"},
    {"calendar",
     R"(<rect x="3.5" y="5" width="17" height="15" rx="2"/><path d="M3.5 10h17M8 3v4M16 3v4"/>)"},
    {"trash",
     R"(<path d="M4 7h16M10 11v6M14 11v6M6 7l1 12a1.5 1.5 0 0 0 1.5 1.5h7A1.5 1.5 0 0 0 17 19l1-12M9 7V4.5a1 1 0 0 1 1-1h4a1 1 0 0 1 1 1V7"/>)"},
    {"minus", R"(<path d="M5 12h14"/>)"},
    {"check", R"(<path d="m5 12.5 4.5 4.5L19 7.5"/>)"},
    {"settings",
     R"(<circle cx="12" cy="12" r="3"/><circle cx="12" cy="12" r="6.5"/><path d="M12 2.8v2.7M12 18.5v2.7M2.8 12h2.7M18.5 12h2.7M5.5 5.5l1.9 1.9M16.6 16.6l1.9 1.9M5.5 18.5l1.9-1.9M16.6 7.4l1.9-1.9"/>)"},
    {"edit",
     R"(<path d="M4 20h4L18.5 9.5a2.12 2.12 0 0 0-3-3L5 17v3z"/><path d="m13.5 8.5 3 3M13 20h7"/>)"},
    {"wallet",
     R"(<rect x="3.5" y="6" width="17" height="13.5" rx="2.5"/><path d="M20.5 10.5h-4a2 2 0 0 0 0 4h4M6 6l9.3-2.4a1 1 0 0 1 1.2 1V6"/>)"},
    {"flow", R"(<path d="M4 8h14M15 4.5 18.5 8 15 11.5M20 16H6M9 12.5 5.5 16 9 19.5"/>)"},
    {"arrowUp", R"(<path d="M12 19V5M6 11l6-6 6 6"/>)"},
    {"arrowDown", R"(<path d="M12 5v14M6 13l6 6 6-6"/>)"},
    {"building",
     R"(<path d="M5 21V5a1 1 0 0 1 1-1h8a1 1 0 0 1 1 1v16M15 9h3a1 1 0 0 1 1 1v11M3 21h18M8.5 8h3M8.5 12h3M8.5 16h3"/>)"},
    {"broken",
     R"(<path d="M10.8 3.6a8.5 8.5 0 0 0 .9 16.9M13.2 3.6a8.5 8.5 0 0 1-.4 16.9M12 3.5 10.2 8l3 3-2.5 4 1.5 5.5"/>)"},
    {"receipt",
     R"(<path d="M6 3h12v18l-2-1.4-2 1.4-2-1.4-2 1.4-2-1.4L6 21z"/><path d="M9 8h6M9 12h6M9 16h3"/>)"},
    {"phone", R"(<rect x="7" y="2.5" width="10" height="19" rx="2.2"/><path d="M11 18.5h2"/>)"},
    {"star",
     R"(<path d="m12 3.5 2.6 5.3 5.9.9-4.3 4.1 1 5.8-5.2-2.8-5.2 2.8 1-5.8-4.3-4.1 5.9-.9z"/>)"},
    {"print",
     R"(<path d="M7 9V3.5h10V9"/><rect x="3.5" y="9" width="17" height="8" rx="2"/><path d="M7 14h10v6.5H7z"/>)"},
    {"download", R"(<path d="M12 4v11M7 10.5l5 5 5-5M5 20h14"/>)"},
    {"tag",
     R"(<path d="M3.5 12.3V4.5a1 1 0 0 1 1-1h7.8l8.4 8.4a1.5 1.5 0 0 1 0 2.1l-6.6 6.6a1.5 1.5 0 0 1-2.1 0z"/><circle cx="8" cy="8" r="1.3"/>)"},
    {"percent",
     R"(<path d="M19 5 5 19"/><circle cx="7" cy="7" r="2.3"/><circle cx="17" cy="17" r="2.3"/>)"},
    {"truck",
     R"(<path d="M2.5 6.5h11v10h-11zM13.5 10h4l3 3.2v3.3h-7"/><circle cx="7" cy="18" r="1.8"/><circle cx="17" cy="18" r="1.8"/>)"},
    {"lock",
     R"(<rect x="4.5" y="10.5" width="15" height="10" rx="2"/><path d="M8 10.5v-3a4 4 0 0 1 8 0v3M12 14.5V17"/>)"},
    {"eye",
     R"(<path d="M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z"/><circle cx="12" cy="12" r="3"/>)"},
    {"eyeOff",
     R"(<path d="M10.6 5.6A9.8 9.8 0 0 1 12 5.5c6 0 9.5 6.5 9.5 6.5a17 17 0 0 1-2.6 3.4M6.6 6.6C4 8.3 2.5 12 2.5 12S6 18.5 12 18.5a9 9 0 0 0 5.4-1.8M9.9 9.9a3 3 0 0 0 4.2 4.2M3 3l18 18"/>)"},
    {"pin",
     R"(<path d="M12 21s-6.5-5.6-6.5-11a6.5 6.5 0 0 1 13 0c0 5.4-6.5 11-6.5 11z"/><circle cx="12" cy="10" r="2.4"/>)"},
    {"refresh",
     R"(<path d="M20 11a8 8 0 0 0-14.3-4.3L4 8.5M4 4v4.5h4.5M4 13a8 8 0 0 0 14.3 4.3l1.7-1.8M20 20v-4.5h-4.5"/>)"},
    {"copy",
     R"(<rect x="8.5" y="8.5" width="12" height="12" rx="2"/><path d="M15.5 8.5v-3a2 2 0 0 0-2-2h-8a2 2 0 0 0-2 2v8a2 2 0 0 0 2 2h3"/>)"},
    {"drop", R"(<path d="M12 3.5s6.5 7 6.5 11.5a6.5 6.5 0 0 1-13 0C5.5 10.5 12 3.5 12 3.5z"/>)"},
    {"voucher",
     R"(<path d="M3.5 7a1 1 0 0 1 1-1h15a1 1 0 0 1 1 1v3a2 2 0 0 0 0 4v3a1 1 0 0 1-1 1h-15a1 1 0 0 1-1-1v-3a2 2 0 0 0 0-4z"/><path d="M14.5 6v2.5M14.5 11v2M14.5 15.5V18"/>)"},
    {"bell",
     R"(<path d="M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 1.5h-15z"/><path d="M10 20.5a2 2 0 0 0 4 0"/>)"},
    {"gift",
     R"(<rect x="3.5" y="8" width="17" height="4" rx="1"/><path d="M5 12v8h14v-8M12 8v12M12 8S10.5 3.5 8 4.5 8.6 8 12 8zM12 8s1.5-4.5 4-3.5S15.4 8 12 8z"/>)"},
    {"kit",
     R"(<rect x="3.5" y="7" width="17" height="13" rx="2"/><path d="M9 7V5a1 1 0 0 1 1-1h4a1 1 0 0 1 1 1v2M12 10.5v6M9 13.5h6"/>)"},
    {"flashlight", R"(<path d="M7 3.5h10v3l-2.5 4v10h-5v-10L7 6.5zM7 6.5h10M12 13v2"/>)"},
}};

// The stroke is kept in whole thousandths, so that keys compare as integers: 1.75 becomes 1750.
// Strokes that round to the same thousandth share one document.
struct DocumentKey {
    int icon;
    int strokeMilli;
    bool operator<(const DocumentKey& o) const {
        // Orders by icon first and stroke second, the strict order std::map needs to tell keys
        // apart.
        return std::tie(icon, strokeMilli) < std::tie(o.icon, o.strokeMilli);
    }
};

// The source text and the renderer parsed from it, kept together so that documentFor() returns
// just what is drawn.
struct IcDocument {
    QByteArray text;
    std::unique_ptr<QSvgRenderer> renderer;
};

// Built on first use of an (icon, stroke) and never cleared; GUI thread only.
std::map<DocumentKey, IcDocument>& icDocuments() {
    // Allocated once and not deleted, so no renderer is destroyed during static teardown, after
    // the application object may have gone.
    static auto* cache = new std::map<DocumentKey, IcDocument>();
    return *cache;
}

QByteArray buildDocument(PosIcon icon, qreal stroke) {
    // Drawn in black, then tinted to the asked colour.
    QByteArray doc(
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke=")");
    doc += cssColour(T::black).toLatin1();
    doc += R"(" stroke-width=")";
    // At most four significant digits, with a point as the decimal sign whatever the locale, as
    // SVG requires: 1.75 is written as 1.75.
    doc += QByteArray::number(stroke, 'g', 4);
    doc += R"(" stroke-linecap="round" stroke-linejoin="round">)";
    // An icon outside the table adds nothing here, which leaves a well-formed document that draws
    // nothing.
    doc += Ic::bodyFor(icon);
    doc += "</svg>";
    return doc;
}

// The reference stays good after later insertions, because std::map does not move its nodes and
// nothing here erases them.
IcDocument& icDocumentEntry(PosIcon icon, qreal stroke) {
    // Rounded rather than cut, so a product that falls just short of a whole thousandth still
    // finds its entry.
    const DocumentKey key{static_cast<int>(icon), static_cast<int>(std::lround(stroke * 1000))};
    auto it = icDocuments().find(key);
    if (it == icDocuments().end()) {
        IcDocument d;
        d.text = buildDocument(icon, stroke);
        // Parsing happens here, once per key; later renders at other sizes or colours reuse the
        // renderer.
        d.renderer = std::make_unique<QSvgRenderer>(d.text);
        it = icDocuments().emplace(key, std::move(d)).first;
    }
    return it->second;
}

}  // namespace

QString posIconName(PosIcon icon) {
    const int i = static_cast<int>(icon);
    // Guards the table against values cast from outside the enum; they get an empty name.
    if (i < 0 || i >= kPosIconCount) {
        return {};
    }
    return QString::fromLatin1(kIcons[static_cast<size_t>(i)].name);
}

// A value outside the table gives the bare prefix "PosIcon.".
QString toString(PosIcon icon) {
    return QStringLiteral("PosIcon.") + posIconName(icon);
}

QByteArray Ic::bodyFor(PosIcon icon) {
    const int i = static_cast<int>(icon);
    if (i < 0 || i >= kPosIconCount) {
        return {};
    }
    return QByteArray(kIcons[static_cast<size_t>(i)].body);
}

// Builds and caches the document if it is not there yet, so even a mere query can raise
// cachedDocumentCount().
QByteArray Ic::documentFor(PosIcon icon, qreal stroke) {
    return icDocumentEntry(icon, stroke).text;
}

// Counts pairs of icon and stroke; drawing an icon in more sizes or colours does not raise it.
int Ic::cachedDocumentCount() {
    return static_cast<int>(icDocuments().size());
}

// `sidePx` is in logical pixels and `dpr` turns it into device pixels. QPixmapCache may drop an
// entry at any time; the icon is then rendered and tinted again, but not parsed again.
QPixmap Ic::pixmap(PosIcon icon, qreal sidePx, const QColor& color, qreal stroke, qreal dpr) {
    // Everything that changes the bitmap has to be in the key, or one icon would be served for
    // another. The colour goes in with its alpha, so a faded tint has its own entry.
    const QString key = QStringLiteral("velora-ic:%1:%2:%3:%4:%5")
                            .arg(static_cast<int>(icon))
                            .arg(sidePx)
                            .arg(color.rgba(), 0, 16)
                            .arg(stroke)
                            .arg(dpr);
    QPixmap pm;
    if (QPixmapCache::find(key, &pm)) {
        return pm;
    }
    // Rounded up so that the bitmap is not smaller than asked: 18 at a ratio of 1.25 is 22.5, so
    // 23 pixels. At least 1, since a painter cannot open on an empty image.
    const int side = std::max(1, static_cast<int>(std::ceil(sidePx * dpr)));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the tint below depends on the alpha found in
    // them.
    image.fill(Roles::none());
    {
        // The inner block ends this painter before the image is moved into the pixmap.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        icDocumentEntry(icon, stroke).renderer->render(&p, QRectF(0, 0, side, side));
        // Strokes take the colour whatever the document says.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // SourceIn keeps the alpha already drawn and replaces the colour. With an opaque colour,
        // an edge pixel at half alpha stays at half and an empty pixel stays empty, so filling the
        // whole image colours just the strokes.
        p.fillRect(image.rect(), color);
    }
    pm = QPixmap::fromImage(std::move(image));
    // Makes the pixmap draw at its logical size: 23 pixels at 1.25 cover 18.4 units. It is set
    // before the insert so that a cache hit carries the ratio too.
    pm.setDevicePixelRatio(dpr);
    QPixmapCache::insert(key, pm);
    return pm;
}

void Ic::paint(QPainter& painter, const QRectF& rect, PosIcon icon, const QColor& color,
               qreal stroke) {
    // Takes the ratio of the surface being painted, so that the icon is sharp there; a painter
    // without a device counts as 1.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The icon stays square in an oblong rectangle: in one of 40 x 24 at the origin the side is 24
    // and the top left corner is (8, 0).
    const qreal side = std::min(rect.width(), rect.height());
    const QPixmap pm = pixmap(icon, side, color, stroke, dpr);
    const QPointF topLeft(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.drawPixmap(topLeft, pm);
}

Ic::Ic(PosIcon icon, qreal size, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_size(size), m_color(std::move(color)) {
    setObjectName(QStringLiteral("ic"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Mouse events pass to what lies beneath, so an icon placed on a button does not swallow its
    // clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize_();
}

void Ic::setIcon(PosIcon icon) {
    m_icon = icon;
    update();
}

// Covers both ways of being placed: resize_() sets the size where no layout does, and
// updateGeometry() tells a layout to ask for the new hint.
void Ic::setIconSize(qreal size) {
    m_size = size;
    resize_();
    updateGeometry();
    update();
}

// No value returns the icon to the surrounding text colour.
void Ic::setColor(std::optional<QColor> color) {
    m_color = std::move(color);
    update();
}

// The width is in units of the 24 x 24 box, so it grows with the icon: a stroke of 2 in an icon of
// 48 is drawn 4 wide.
void Ic::setStrokeWidth(qreal stroke) {
    m_stroke = stroke;
    update();
}

// The ambient colour is looked up on every call and not stored, so a repaint is enough to pick up
// a change.
QColor Ic::effectiveColor() const {
    if (m_color) {
        return *m_color;
    }
    return ambientTextColor(this);
}

QSize Ic::sizeHint() const {
    const int side = dpi(m_size);
    return {side, side};
}

// Under a parent with a layout the geometry belongs to that layout, so the icon sizes itself only
// when it has no parent or the parent has no layout.
void Ic::resize_() {
    if (!parentWidget() || !parentWidget()->layout()) {
        resize(sizeHint());
    }
}

void Ic::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const qreal side = dp(m_size);
    // Centred, so a widget that was given more room than its hint keeps the icon at its set size
    // in the middle.
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    paint(p, box, m_icon, effectiveColor(), m_stroke);
}

}  // namespace velora
