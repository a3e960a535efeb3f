#pragma once

#include <QList>
#include <QPainter>
#include <QRectF>

#include "kit/theme/tokens.h"

namespace velora {

// Paints blurred box shadows behind a rounded rectangle. The blurred image of
// each (size, radius, shadow, device pixel ratio) is made once and kept in
// QPixmapCache, so a list of lifted buttons costs one blit each. Lengths of
// the shadow are logical (they go through dp()); `rect` and `radius` are in
// the painter's coordinates.
void paintShadows(QPainter& painter, const QRectF& rect, qreal radius,
                  const QList<BoxShadow>& shadows);

// How far a shadow reaches beyond the rectangle it belongs to, so that a
// widget can leave room for it.
qreal shadowExtent(const BoxShadow& shadow);

}  // namespace velora
