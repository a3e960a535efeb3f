#pragma once

#include "domain/catalogue/catalogue_item.h"
#include "kit/theme/colour_roles.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace velora {

// One product of the sell page drawn from the item alone: the grid's tile,
// the desktop row and the phone row. They are painted by the grid's delegate
// (no widget per product); these functions hold how each looks and where its
// hover texts are.
enum class ProductCardForm { tile, row, phoneRow };

// What the grid gives a tile (92, 14 and 38 on wide layouts, else 76, 12.5
// and 34).
struct ProductCardMetrics {
    qreal pictureHeight = 92;
    qreal nameFontSize = 14;
    qreal nameBoxHeight = 38;
};

// The moment's flags of one tile; `lift` runs from 0 to 1 with the hover.
struct ProductCardState {
    bool inBill = false;
    bool hovered = false;
    bool pressed = false;
    qreal lift = 0;
};

// The frame of a tile or row. With an expiry mark the mark's frame, whatever
// the bill and hover; else orange in the bill, brand blue under the pointer,
// the line colour at rest, with a soft shadow only while hovered and not in
// the bill. The ground runs from `groundTop` to `groundBottom` at
// `groundStop` of the height (one colour without an expiry mark).
struct ProductFrame {
    bool expiry = false;
    QColor border;
    QColor groundTop;
    QColor groundBottom;
    qreal groundStop = 1;
    QList<BoxShadow> shadows;

    friend bool operator==(const ProductFrame&, const ProductFrame&) = default;
};

namespace product_card {

inline constexpr qreal kRadius = 18;
// The height of a desktop row and of a phone row (at least 72).
inline constexpr qreal kRowHeight = 74;
inline constexpr qreal kPhoneRowHeight = 76;

// The expiry mark's frame (`expiryCardDecoration`); none without a mark.
std::optional<ProductFrame> expiryFrame(const std::optional<ProductExpiryFlag>& flag, bool hovered);
ProductFrame frameOf(const std::optional<ProductExpiryFlag>& flag, bool inBill, bool hovered);
// Orange in the bill, else green: the price foot and the picture's tint.
QColor accentOf(bool inBill);
QColor pictureTintOf(bool inBill);
// The expiry badge: "MM/yyyy", its colour and its hover text.
QString expiryBadgeText(const ProductExpiryFlag& flag);
QColor expiryBadgeColour(const ProductExpiryFlag& flag);
QString expiryBadgeTip(const ProductExpiryFlag& flag);
// The stock badge: whole strips and "+" leftover pieces, a minus sign below 0.
QString stockText(const CatalogueItem& item);

void paint(QPainter& painter, const QRectF& rect, const CatalogueItem& item, ProductCardForm form,
           const ProductCardMetrics& metrics, const ProductCardState& state, QDate today,
           Qt::LayoutDirection direction);
// The hover text under `point` (a badge's), empty elsewhere.
QString tipAt(const QRectF& rect, const CatalogueItem& item, ProductCardForm form,
              const ProductCardMetrics& metrics, QDate today, Qt::LayoutDirection direction,
              QPointF point);

}  // namespace product_card

}  // namespace velora
