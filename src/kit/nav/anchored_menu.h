#pragma once

#include <QColor>
#include <QList>
#include <QPoint>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QWidget;

namespace velora {

class OverlayRoute;

// One entry of an anchored menu. A null value is an entry that stands for
// "no value" (the all entry of a filter).
struct PageMenuEntry {
    PageMenuEntry(QVariant value_ = {}, QString label_ = {},
                  std::optional<QColor> dot_ = std::nullopt)
        : value(std::move(value_)), label(std::move(label_)), dot(std::move(dot_)) {}
    QVariant value;
    QString label;
    // A 9 circle before the label, when given.
    std::optional<QColor> dot;
};

// Where an anchored menu stands in a space `spaceWidth` wide, for an anchor
// (x, y) and the width its widest entry asks for. Logical pixels.
struct AnchoredMenuGeometry {
    qreal left = 0;
    qreal top = 0;
    qreal width = 0;
    bool operator==(const AnchoredMenuGeometry&) const = default;
};

AnchoredMenuGeometry anchoredMenuGeometry(qreal spaceWidth, QPointF anchor, qreal widest);

// Opens the small menu of `entries` under `anchor` (global coordinates) in
// the overlay host of `context`'s window, the entry whose value equals
// `selected` marked. A tap on an entry closes it with that entry's value; a
// tap outside it or Esc closes it with none. The page behind is not dimmed.
// Up and Down move between the entries, Enter picks one. When the entries are
// taller than the room below the anchor, the list scrolls.
OverlayRoute* showPageSelectMenu(QWidget* context, const QVariant& selected, QPoint anchor,
                                 QList<PageMenuEntry> entries,
                                 std::function<void(std::optional<QVariant>)> onResult);

}  // namespace velora
