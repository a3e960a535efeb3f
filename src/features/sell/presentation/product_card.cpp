/*
 * Draws one product as a tile, a desktop row or a phone row, and tells which hover text belongs to
 * a point on it. The painting and the hover lookup both start from the same layout function, which
 * turns the card's rectangle, product, form and reading direction into a set of part rectangles;
 * nothing of a card is kept between calls. A null rectangle in that set means the part is absent.
 * Text is measured with the same styles it is later drawn in, so a size or padding changed on one
 * side has to change on the other. The only lasting state is two unlocked static caches of shaped
 * texts and widths.
 */
#include "features/sell/presentation/product_card.h"

#include "domain/catalogue/form_catalogue.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "kit/catalogue/form_glyph.h"
#include "kit/catalogue/storage_badge.h"
#include "kit/icon/ic.h"
#include "kit/layout/paint_direction.h"
#include "kit/text/shaped_text.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"
#include "kit/theme/shadow_painter.h"

#include <QCache>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace velora {

namespace product_card {

namespace {

// Shaped texts of the cards, kept across paints: a scroll step or a
// keystroke repaints every tile in view, and shaping is most of a tile's
// cost. Keyed by everything that changes the shape (the scale included);
// used on the UI thread only.
ShapedText productCardShape(const QString& text, const TextStyle& style,
                            const ShapedTextOptions& options = {}) {
    // Each entry is inserted at the default cost of 1, so the limit is 4096 texts; beyond that
    // QCache drops the least recently used ones.
    static QCache<QString, ShapedText> cache(4096);
    QString key;
    key.reserve(text.size() + 64);
    key += text;
    key += QChar(0x1F);
    key += style.families.join(QLatin1Char(','));
    // The product text is appended outside the arg() chain, so a name containing "%1" is not taken
    // for a placeholder. The eighth value packs two flags into one number: single line counts 2
    // and right to left counts 1, so a single right-to-left line gives 3.
    key += QStringLiteral("|%1|%2|%3|%4|%5|%6|%7|%8|%9")
               .arg(style.size)
               .arg(style.weight)
               .arg(style.color.rgba())
               .arg(style.lineHeight.value_or(-1))
               .arg(style.letterSpacing.value_or(-1))
               .arg(options.width)
               .arg(options.maxLines)
               .arg(int(options.singleLine) * 2 + int(options.direction == Qt::RightToLeft))
               .arg(DisplayScale::percent());
    if (const ShapedText* kept = cache.object(key))
        return *kept;
    auto* shaped = new ShapedText(ShapedText::shape(text, style, options));
    // The copy has to be made before insert(), because the cache owns the object from then on and
    // may delete it. The caller gets a value, so a later eviction can't pull the text away while
    // it is being drawn.
    const ShapedText copy = *shaped;
    cache.insert(key, shaped);
    return copy;
}

// ShapedText::naturalWidth, kept likewise.
qreal productCardWidth(const QString& text, const TextStyle& style) {
    // Colour is left out of the key because it doesn't change a width, so one measurement serves
    // every ink.
    static QHash<QString, qreal> widths;
    const QString key =
        text + QChar(0x1F) +
        QStringLiteral("%1|%2|%3").arg(style.size).arg(style.weight).arg(DisplayScale::percent()) +
        style.families.join(QLatin1Char(','));
    const auto found = widths.constFind(key);
    if (found != widths.constEnd())
        return *found;
    // This table has no eviction order; it is emptied whole once it has passed 8192 entries, and
    // the widths in use are measured again as they are asked for.
    if (widths.size() > 8192)
        widths.clear();
    const qreal w = ShapedText::naturalWidth(text, style);
    widths.insert(key, w);
    return w;
}

// One dispensing pill. It is made in two steps: productCardDispense fills in the texts, colours
// and size, and the layout moves the rectangle into place afterwards.
struct ProductCardBadge {
    QRectF rect;
    QString text;
    QColor ink;
    QColor fill;
    QString tip;
};

// Where every part of one tile or row lies, for the painting and the hover
// texts alike.
struct ProductCardParts {
    QRectF frame;
    QRectF picture;
    // Side of the square the dosage form's glyph is drawn in; paint centres it in the picture.
    qreal glyph = 0;
    QRectF name;
    int nameLines = 1;
    Qt::Alignment nameAlign = Qt::AlignHCenter;
    QRectF form;
    QRectF stockLine;  // the phone row's second line
    QRectF foot;
    // Stays null in the phone row, which writes the stock into its second line instead.
    QRectF stock;
    // Null unless the product has an expiry flag.
    QRectF expiry;
    QRectF storage;
    QList<ProductCardBadge> dispense;
};

// Used for both measuring and drawing the pills. It carries no colour, since productCardPill puts
// the ink on.
TextStyle productCardPillStyle() {
    return AppText::sans(10).withWeight(700);
}

// A product may carry both pills, with prescription placed before controlled, or none, which gives
// an empty list.
QList<ProductCardBadge> productCardDispense(const CatalogueItem& item) {
    QList<ProductCardBadge> pills;
    if (item.requiresPrescription)
        pills.append({{},
                      QStringLiteral("وصفة"),
                      T::orange,
                      T::orangeSoft,
                      QStringLiteral("تُصرف بوصفة طبية")});
    if (item.isControlled)
        pills.append({{},
                      QStringLiteral("مراقَبة"),
                      T::dangerDeep,
                      T::dangerSoft,
                      QStringLiteral("مادة مراقَبة")});
    // Only the size is set here, because the layout needs the widths before it can decide on
    // positions. A text 30 wide gives a pill 42 wide where dp(12) is 12.
    for (auto& pill : pills)
        pill.rect.setSize({productCardWidth(pill.text, productCardPillStyle()) + dp(12), dp(18)});
    return pills;
}

// Width of the whole run with gaps between the pills but none after the last: pills of 40 and 50
// give 40 + 4 + 50 = 94. An empty list gives 0, which callers read as nothing to place.
qreal productCardDispenseWidth(const QList<ProductCardBadge>& pills) {
    qreal w = 0;
    for (const auto& pill : pills)
        w += pill.rect.width() + dp(4);
    return pills.isEmpty() ? 0 : w - dp(4);
}

// Places the pills one after another from `at` along the reading direction.
void productCardPlaceRun(QList<ProductCardBadge>& pills, const PaintDirection& dir,
                         const QRectF& band, qreal inset) {
    auto run = dir.from(band, inset);
    for (auto& pill : pills)
        pill.rect = run.take(pill.rect.width(), pill.rect.height(), dp(4));
}

// The added width is room for what paint puts around the month: 7 before the alert mark, the mark
// itself (11, or 10 when compact), a gap of 3 and the end margin. Change these together with the
// badge drawing in paint.
qreal productCardExpiryWidth(const ProductExpiryFlag& flag, bool compact) {
    const TextStyle style = AppText::mono(compact ? 9.5 : 10.5).withWeight(700);
    return productCardWidth(expiryBadgeText(flag), style) + dp(compact ? 24 : 28);
}

// The minimum width equals the height, so a short text gets a circle: 10 wide would need 24 and is
// raised to 28, while 30 gives a pill of 44.
QSizeF productCardStockSize(const CatalogueItem& item) {
    const qreal text = productCardWidth(stockText(item), AppText::mono(11).withWeight(700));
    return {std::max(dp(28), text + dp(14)), dp(28)};
}

// Depends only on its arguments and the display scale, so paint and tipAt get matching places as
// long as they pass the same values. The tile is finished in its own branch; the two row forms
// share the rest.
ProductCardParts productCardLayout(const QRectF& rect, const CatalogueItem& item,
                                   ProductCardForm form, const ProductCardMetrics& m,
                                   const std::optional<ProductExpiryFlag>& flag,
                                   Qt::LayoutDirection direction) {
    const PaintDirection dir(direction);
    ProductCardParts parts;
    parts.frame = rect;
    parts.dispense = productCardDispense(item);
    // Leaves out the one-unit border, so that the parts, the tile's foot above all, don't cover
    // the frame's line.
    const QRectF inner = rect.adjusted(dp(1), dp(1), -dp(1), -dp(1));
    const QSizeF stock = productCardStockSize(item);
    if (form == ProductCardForm::tile) {
        parts.picture = QRectF(inner.left() + dp(10), inner.top() + dp(10), inner.width() - dp(20),
                               dp(m.pictureHeight));
        parts.glyph = dp(64);
        parts.name = QRectF(inner.left() + dp(10), parts.picture.bottom() + dp(10),
                            inner.width() - dp(20), dp(m.nameBoxHeight));
        parts.nameLines = 2;
        parts.form =
            QRectF(parts.name.left(), parts.name.bottom() + dp(10), parts.name.width(), dp(15));
        // The foot hangs from the bottom edge while the parts above stack down from the top, so
        // the card's height has to leave room for the picture and name heights given in the
        // metrics.
        parts.foot = QRectF(inner.left(), inner.bottom() - dp(44), inner.width(), dp(44));
        // Built at x = 0 and then moved, since the reading direction decides which side of the
        // picture is the start.
        parts.stock = QRectF(QPointF(0, parts.picture.top() + dp(6)), stock);
        parts.stock.moveLeft(
            dir.atStart(parts.picture.adjusted(dp(6), 0, -dp(6), 0), stock.width()).left());
        if (flag) {
            const qreal w = productCardExpiryWidth(*flag, false);
            // The expiry badge takes the picture's end corner, opposite the stock. atEnd settles
            // the horizontal place; setTop moves only the top edge and so alters the height, which
            // is why setHeight comes after it.
            parts.expiry = dir.atEnd(parts.picture.adjusted(dp(6), 0, -dp(6), 0), w);
            parts.expiry.setTop(parts.picture.top() + dp(6));
            parts.expiry.setHeight(dp(19));
        }
        // A strip 20 high along the picture's lower edge, 6 in from the sides and the bottom. The
        // storage badge takes its start and the pills its end.
        const QRectF bottom(parts.picture.left() + dp(6), parts.picture.bottom() - dp(6) - dp(20),
                            parts.picture.width() - dp(12), dp(20));
        if (StorageBadge::shows(item.storage))
            parts.storage = dir.atStart(bottom, dp(20));
        const qreal pills = productCardDispenseWidth(parts.dispense);
        if (pills > 0) {
            // The band is exactly as wide as the run, so placing from its start fills it to the
            // end. Trimming 1 above and below turns the 20 of the strip into the pills' height of
            // 18.
            const QRectF band = dir.atEnd(bottom, pills);
            productCardPlaceRun(parts.dispense, dir, band.adjusted(0, dp(1), 0, -dp(1)), 0);
        }
        return parts;
    }
    const bool phone = form == ProductCardForm::phoneRow;
    const QRectF band = inner.adjusted(dp(10), dp(8), -dp(10), -dp(8));
    auto run = dir.from(band, 0);
    // On the desktop the expiry badge has its own place before the picture and pushes it along.
    // The phone row gives it no width and lays it over the corner further down.
    if (flag && !phone) {
        parts.expiry = run.take(productCardExpiryWidth(*flag, false), dp(19), dp(10));
    }
    const qreal side = dp(phone ? 52 : 58);
    parts.picture = run.take(side, side, dp(phone ? 10 : 12));
    parts.glyph = dp(phone ? 36 : 42);
    // From the end: the price foot, then (desktop) the stock badge.
    const TextStyle price = AppText::mono(phone ? 13 : 14).withWeight(800);
    const qreal priceText = productCardWidth(Iqd::format(item.defaultPriceIqd), price);
    // Adds up what productCardFoot draws: 12 of padding at either side, the plus square of 24, the
    // price, the unit on desktop, and the gaps. A price 50 wide gives a phone foot of 50 + 8 + 24
    // + 24 = 106.
    const qreal footWidth = phone ? priceText + dp(8) + dp(24) + dp(24)
                                  : priceText +
                                        productCardWidth(QStringLiteral("د.ع"), AppText::sans(10)) +
                                        dp(4) + dp(12) + dp(24) + dp(24);
    const qreal footHeight = dp(phone ? 44 : 40);
    const QRectF endBand = dir.atEnd(band, footWidth);
    parts.foot = QRectF(endBand.left(), band.center().y() - footHeight / 2, footWidth, footHeight);
    // Counts the width used up from the end of the band, each part together with the gap of 12
    // before it.
    qreal taken = footWidth + dp(12);
    if (!phone) {
        const QRectF stockBand = dir.atEnd(dir.beforeEnd(band, taken), stock.width());
        parts.stock = QRectF(stockBand.left(), band.center().y() - stock.height() / 2,
                             stock.width(), stock.height());
        taken += stock.width() + dp(12);
    }
    // The free width between the picture and what the end holds.
    const qreal start = dir.rtl() ? band.right() - run.at() : run.at() - band.left();
    QRectF free = dir.beforeEnd(dir.afterStart(band, start), taken);
    if (!phone) {
        const TextStyle formStyle = AppText::sans(11.5).withColor(T::muted);
        const QString label = dosage_form::catalogue().entryOf(item.dosageForm).label();
        // The form label gets at most a third of the free width, so a long one can't crowd out the
        // name: with 240 free, a label of 100 is held to 80, and 240 - 80 - 12 = 148 remain for
        // the name and its badges.
        const qreal formWidth = std::min(free.width() / 3, productCardWidth(label, formStyle));
        parts.form = dir.atEnd(free, formWidth);
        free = dir.beforeEnd(free, formWidth + dp(12));
    }
    // The badges after the name.
    qreal badges = productCardDispenseWidth(parts.dispense);
    const bool cold = StorageBadge::shows(item.storage);
    if (cold)
        badges += dp(20) + (parts.dispense.isEmpty() ? 0 : dp(4));
    // Badges are reserved before the name, so it is the name that gives way. With 200 free and
    // badges of 118, the name may use 200 - 118 - 8 = 74; the lower bound of 0 keeps a very narrow
    // row from producing a negative width.
    const qreal nameRoom = std::max<qreal>(0, free.width() - (badges > 0 ? badges + dp(8) : 0));
    const TextStyle nameStyle = AppText::sans(phone ? 13.5 : 14).withWeight(700);
    // The box shrinks to the text, plus a little slack, so that the badges follow directly after a
    // short name instead of standing at the far end.
    const qreal nameWidth = std::min(nameRoom, productCardWidth(item.name, nameStyle) + dp(2));
    parts.nameLines = phone ? 2 : 1;
    if (phone) {
        // The 18 held back is the stock line of 16 and the gap of 2 above it. Name and stock line
        // are then centred as one block: in a band 68 high, a name of 36 makes 54 and starts 7
        // below the top.
        const qreal nameHeight = std::min(
            productCardShape(item.name, nameStyle, {.width = nameWidth, .maxLines = 2}).height(),
            band.height() - dp(18));
        const qreal total = nameHeight + dp(18);
        const qreal top = band.center().y() - total / 2;
        parts.name = dir.atStart(QRectF(free.left(), top, free.width(), nameHeight), nameWidth);
        parts.stockLine = QRectF(free.left(), top + nameHeight + dp(2), free.width(), dp(16));
    } else {
        const qreal h = ShapedText::lineHeight(nameStyle) + dp(2);
        parts.name =
            dir.atStart(QRectF(free.left(), band.center().y() - h / 2, free.width(), h), nameWidth);
    }
    parts.nameAlign = dir.startAlignment();
    // What is left of the free width beyond the name and a gap of 8, on the left of the name when
    // reading right to left. On the phone the badges line up with the top of the name, since it
    // may have two lines; on desktop they are centred on its one line.
    const QRectF after(dir.rtl() ? free.left() : parts.name.right() + dp(8),
                       parts.name.top() + (phone ? 0 : (parts.name.height() - dp(20)) / 2),
                       dir.rtl() ? parts.name.left() - dp(8) - free.left()
                                 : free.right() - parts.name.right() - dp(8),
                       dp(20));
    auto badgeRun = dir.from(after, 0);
    if (cold)
        parts.storage = badgeRun.take(dp(20), dp(20), dp(4));
    for (auto& pill : parts.dispense)
        pill.rect = badgeRun.take(pill.rect.width(), pill.rect.height(), dp(4));
    // Placed from the card's inner edge rather than from the run, so it overlaps the picture's
    // corner and shifts nothing else.
    if (flag && phone) {
        const qreal w = productCardExpiryWidth(*flag, true);
        parts.expiry = dir.atStart(inner.adjusted(dp(6), 0, -dp(6), 0), w);
        parts.expiry.setTop(inner.top() + dp(4));
        parts.expiry.setHeight(dp(17));
    }
    return parts;
}

// Replaces the colour of the given style with the ink, so callers can pass the very style they
// measured with. Half the height as radius gives fully round ends.
void productCardPill(QPainter& p, const QRectF& r, const QString& text, const TextStyle& style,
                     const QColor& ink, const QColor& fill) {
    paintRoundedBox(p, r, r.height() / 2, fill);
    productCardShape(text, style.withColor(ink), {.direction = Qt::LeftToRight})
        .draw(p, r, Qt::AlignCenter);
}

void productCardFoot(QPainter& p, const ProductCardParts& parts, const CatalogueItem& item,
                     ProductCardForm form, const QColor& accent, const PaintDirection& dir) {
    const QRectF r = parts.foot;
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    if (form == ProductCardForm::tile) {
        // Bottom corners follow the frame's.
        const qreal radius = dp(kRadius - 1);
        QPainterPath path;
        path.moveTo(r.topLeft());
        // The top edge keeps square corners; only the two bottom ones are curved, each with its
        // corner point as the control point.
        path.lineTo(r.topRight());
        path.lineTo(r.right(), r.bottom() - radius);
        path.quadTo(r.bottomRight(), QPointF(r.right() - radius, r.bottom()));
        path.lineTo(r.left() + radius, r.bottom());
        path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - radius));
        path.closeSubpath();
        p.drawPath(path);
    } else {
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }
    const bool compact = form == ProductCardForm::phoneRow;
    const TextStyle priceStyle =
        AppText::mono(compact ? 13 : 14).withWeight(800).withColor(Roles::ink.on);
    const TextStyle unitStyle = AppText::sans(10).withWeight(600).withColor(Roles::onAccentText());
    const QRectF band = r.adjusted(dp(12), 0, -dp(12), 0);
    // The plus square at the end, the price from the start (or beside the
    // plus in the pill forms).
    const QRectF plusBand = dir.atEnd(band, dp(24));
    const QRectF plus(plusBand.left(), r.center().y() - dp(12), dp(24), dp(24));
    paintRoundedBox(p, plus, dp(7), Roles::onAccentBadge());
    Ic::paint(p, plus.adjusted(dp(5), dp(5), -dp(5), -dp(5)), PosIcon::plus, Roles::ink.on, 2.4);
    const auto priceText = productCardShape(Iqd::format(item.defaultPriceIqd), priceStyle,
                                            {.direction = Qt::LeftToRight});
    const auto unit = productCardShape(QStringLiteral("د.ع"), unitStyle);
    const qreal priceW = priceText.width();
    const qreal unitW = compact ? 0 : unit.width() + dp(4);
    auto run = dir.from(band, 0);
    // The price is measured and drawn left to right, while the run decides on which side of the
    // foot it begins. The phone row stops after the price and shows no currency unit.
    const QRectF priceBox = run.take(priceW, priceText.height(), dp(4));
    priceText.draw(p, priceBox, Qt::AlignCenter);
    if (!compact) {
        const QRectF unitBox = run.take(unitW - dp(4), unit.height());
        unit.draw(p, unitBox.translated(0, dp(1)), Qt::AlignCenter);
    }
}

}  // namespace

// An empty result means expiry has no say and frameOf chooses the frame. Hovering changes only the
// shadows of a product that expires soon; an expired one looks the same either way.
std::optional<ProductFrame> expiryFrame(const std::optional<ProductExpiryFlag>& flag,
                                        bool hovered) {
    if (!flag)
        return std::nullopt;
    ProductFrame f;
    f.expiry = true;
    f.groundBottom = T::white;
    if (flag->state == ProductExpiryState::expired) {
        f.border = T::danger;
        f.groundTop = T::dangerSoft;
        // Share of the height at which the tint has faded to white: on a card 200 high, 0.62 puts
        // it at 124.
        f.groundStop = 0.62;
        f.shadows = {BoxShadow{T::withAlpha(f.border, 64), {0, 0}, 0, 1},
                     BoxShadow{T::withAlpha(f.border, 128), {0, 3}, 14, -4}};
        return f;
    }
    f.border = Roles::expirySoonLine;
    f.groundTop = Roles::expirySoonSoft;
    f.groundStop = 0.58;
    if (hovered)
        f.shadows = {BoxShadow{T::withAlpha(f.border, 84), {0, 0}, 0, 1},
                     BoxShadow{T::withAlpha(f.border, 153), {0, 8}, 22, -6}};
    else
        f.shadows = {BoxShadow{T::withAlpha(f.border, 51), {0, 0}, 0, 1},
                     BoxShadow{T::withAlpha(f.border, 102), {0, 3}, 14, -4}};
    return f;
}

// Expiry comes first, then being in the bill, then hovering. A flagged product in the bill
// therefore keeps its expiry border and ground, and its place in the bill shows in the foot and
// picture colours.
ProductFrame frameOf(const std::optional<ProductExpiryFlag>& flag, bool inBill, bool hovered) {
    if (auto expiry = expiryFrame(flag, hovered))
        return *expiry;
    ProductFrame f;
    f.border = inBill ? T::orange : hovered ? T::brand : T::line;
    // Equal top and bottom colours are what tells paint to fill the card flat instead of with a
    // gradient.
    f.groundTop = f.groundBottom = inBill ? Roles::cardInBill : T::white;
    if (hovered && !inBill)
        f.shadows = {BoxShadow{T::withAlpha(T::shadowBase, 26), {0, 6}, 18, -4}};
    return f;
}

// Looks at the bill alone, so the foot still marks a product in the bill when its frame is taken
// by expiry.
QColor accentOf(bool inBill) {
    return inBill ? T::orange : T::green;
}

QColor pictureTintOf(bool inBill) {
    return inBill ? T::orangeSoft : T::hoverTint;
}

// Month and year only, so 31 March 2027 reads 03/2027. The layout measures this same text, so a
// longer format widens the badge by itself.
QString expiryBadgeText(const ProductExpiryFlag& flag) {
    return flag.expiry.toString(QStringLiteral("MM/yyyy"));
}

QColor expiryBadgeColour(const ProductExpiryFlag& flag) {
    return flag.state == ProductExpiryState::expired ? T::dangerDeep : Roles::expirySoonBadge;
}

// The days left are given only while the product has not expired.
QString expiryBadgeTip(const ProductExpiryFlag& flag) {
    if (flag.state == ProductExpiryState::expired)
        return QStringLiteral("منتهي الصلاحية");
    return QStringLiteral("ينتهي بعد ") + QString::number(flag.daysLeft) + QStringLiteral(" يوم");
}

QString stockText(const CatalogueItem& item) {
    return item.pack().formatShort(item.qtyOnHand);
}

// Paints from back to front: shadows, ground, picture, texts, badges, foot. The badges have to
// come after the picture because several of them lie on it.
void paint(QPainter& p, const QRectF& rect, const CatalogueItem& item, ProductCardForm form,
           const ProductCardMetrics& metrics, const ProductCardState& state, QDate today,
           Qt::LayoutDirection direction) {
    const PaintDirection dir(direction);
    const auto flag = item.expiryFlag(today);
    // A full lift of 1 raises the card by 2 and a half lift by 1; pressing sets it down at once.
    // The layout starts from the moved rectangle, so all parts travel with the frame.
    const QRectF lifted = rect.translated(0, -dp(2) * (state.pressed ? 0 : state.lift));
    const auto parts = productCardLayout(lifted, item, form, metrics, flag, direction);
    const ProductFrame frame = frameOf(flag, state.inBill, state.hovered);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = dp(kRadius);
    if (!frame.shadows.isEmpty())
        paintShadows(p, lifted, radius, frame.shadows);
    if (frame.groundTop == frame.groundBottom) {
        paintRoundedBox(p, lifted, radius, frame.groundTop, frame.border);
    } else {
        QLinearGradient ground(lifted.topLeft(), lifted.bottomLeft());
        ground.setColorAt(0, frame.groundTop);
        ground.setColorAt(frame.groundStop, frame.groundBottom);
        // Repeats the bottom colour at the end, which keeps the ground even below the fade.
        ground.setColorAt(1, frame.groundBottom);
        p.setPen(QPen(frame.border, 1));
        p.setBrush(ground);
        // A pen of width 1 is centred on its path, so the half-unit inset keeps the border inside
        // the card's rectangle.
        p.drawRoundedRect(lifted.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }

    paintRoundedBox(p, parts.picture, dp(14), pictureTintOf(state.inBill));
    const QRectF glyph(parts.picture.center().x() - parts.glyph / 2,
                       parts.picture.center().y() - parts.glyph / 2, parts.glyph, parts.glyph);
    FormGlyph::paint(p, glyph, item.dosageForm, T::brand);

    // The row sizes 13.5 and 14 repeat those in productCardLayout, which measured the name's box
    // with them. If they differ, the name no longer fits the width it was given.
    const TextStyle nameStyle = AppText::sans(form == ProductCardForm::tile ? metrics.nameFontSize
                                              : form == ProductCardForm::phoneRow ? 13.5
                                                                                  : 14)
                                    .withWeight(700)
                                    .withColor(T::ink);
    const auto name = productCardShape(item.name, nameStyle,
                                       {.width = parts.name.width(),
                                        .maxLines = parts.nameLines,
                                        .singleLine = parts.nameLines == 1,
                                        .direction = Qt::LeftToRight});
    if (form == ProductCardForm::tile)
        name.draw(p, parts.name, Qt::AlignHCenter | Qt::AlignVCenter);
    else
        name.draw(p, parts.name, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);

    const QString formLabel = dosage_form::catalogue().entryOf(item.dosageForm).label();
    const TextStyle formStyle =
        AppText::sans(form == ProductCardForm::tile ? 11 : 11.5).withColor(T::muted);
    if (form == ProductCardForm::phoneRow) {
        // The form label and the stock text are isolated so that mixed scripts and digits in one
        // don't reorder the other or the dot between them.
        const QString line = isolate(formLabel) + QStringLiteral(" · ") + isolate(stockText(item)) +
                             QStringLiteral(" متوفر");
        productCardShape(line, AppText::mono(11).withWeight(700).withColor(T::muted),
                         {.width = parts.stockLine.width(), .singleLine = true})
            .draw(p, parts.stockLine, dir.startAlignment() | Qt::AlignAbsolute | Qt::AlignVCenter);
    } else {
        productCardShape(formLabel, formStyle, {.width = parts.form.width(), .singleLine = true})
            .draw(p, parts.form,
                  form == ProductCardForm::tile
                      ? Qt::AlignHCenter | Qt::AlignTop
                      : dir.startAlignment() | Qt::AlignAbsolute | Qt::AlignVCenter);
    }

    if (!parts.storage.isNull()) {
        paintRoundedBox(p, parts.storage, dp(6), T::brandSoft);
        Ic::paint(p, parts.storage.adjusted(dp(4), dp(4), -dp(4), -dp(4)), PosIcon::drop,
                  T::brandDeep);
    }
    for (const auto& pill : parts.dispense)
        productCardPill(p, pill.rect, pill.text, productCardPillStyle(), pill.ink, pill.fill);

    if (!parts.stock.isNull())
        productCardPill(p, parts.stock, stockText(item), AppText::mono(11).withWeight(700),
                        Roles::ink.on, T::ink);

    if (flag) {
        const bool compact = form == ProductCardForm::phoneRow;
        const QRectF r = parts.expiry;
        paintRoundedBox(p, r, r.height() / 2, expiryBadgeColour(*flag));
        // Left to right: the alert mark, then the month.
        const qreal icon = dp(compact ? 10 : 11);
        // Measured from the left edge in both reading directions, so the mark stands before the
        // month even when the rest of the card is mirrored.
        const QRectF mark(r.left() + dp(7), r.center().y() - icon / 2, icon, icon);
        Ic::paint(p, mark, PosIcon::alert, Roles::ink.on, 2.2);
        productCardShape(
            expiryBadgeText(*flag),
            AppText::mono(compact ? 9.5 : 10.5).withWeight(700).withColor(Roles::ink.on),
            {.direction = Qt::LeftToRight})
            .draw(
                p,
                QRectF(mark.right() + dp(3), r.top(), r.right() - mark.right() - dp(6), r.height()),
                Qt::AlignCenter);
    }

    productCardFoot(p, parts, item, form, accentOf(state.inBill), dir);
    p.restore();
}

// Needs the same rectangle, form, metrics, date and direction the card was painted with, or the
// areas won't match what is seen. The expiry badge is asked first, as it may lie over other parts.
// A point on no badge with a hover text gives an empty string.
QString tipAt(const QRectF& rect, const CatalogueItem& item, ProductCardForm form,
              const ProductCardMetrics& metrics, QDate today, Qt::LayoutDirection direction,
              QPointF point) {
    const auto flag = item.expiryFlag(today);
    const auto parts = productCardLayout(rect, item, form, metrics, flag, direction);
    if (flag && parts.expiry.contains(point))
        return expiryBadgeTip(*flag);
    if (!parts.storage.isNull() && parts.storage.contains(point))
        return StorageBadge::hoverText(item.storage);
    for (const auto& pill : parts.dispense) {
        if (pill.rect.contains(point))
            return pill.tip;
    }
    return {};
}

}  // namespace product_card

}  // namespace velora
